#pragma once

#include "proxy_config.h"

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>
#include <memory>

class Preferences;
class ProxySecretStore;

class TdClient;

// The add and edit form of one proxy: type, server, port, and user name and password or
// the MTProto secret. Closes with true after a successful save.
class ProxyEditViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page, for its toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // Opened from a proxy screen that serves sign-in.
    Q_PROPERTY(bool loginMode READ loginMode WRITE setLoginMode NOTIFY changed)
    // The TDLib id of the proxy being edited; 0 for an add.
    Q_PROPERTY(int proxyId READ proxyId WRITE setProxyId NOTIFY changed)
    // For an edit: the edited proxy is the enabled one.
    Q_PROPERTY(bool enable READ enable WRITE setEnable NOTIFY changed)
    // "socks5", "http" or "mtproto".
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    // The typed values.
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString secret READ secret WRITE setSecret NOTIFY changed)
    // An edit rather than an add.
    Q_PROPERTY(bool isEdit READ isEdit NOTIFY changed)
    // The form can be saved.
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    // Why the typed server or port cannot be used, shown under its field; empty when fine.
    Q_PROPERTY(QString serverError READ serverError NOTIFY changed)
    Q_PROPERTY(QString portError READ portError NOTIFY changed)
    // The server field holds a proxy link that fills the form (applyServerLink).
    Q_PROPERTY(bool serverLinkUsable READ serverLinkUsable NOTIFY changed)
    // A save is under way.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    explicit ProxyEditViewModel(QObject *parent = nullptr);

    // Defaults: the shared ones.
    void setClient(TdClient *client) { m_client = client; }
    void setPreferences(std::shared_ptr<Preferences> prefs) { m_prefs = std::move(prefs); }
    void setSecrets(std::shared_ptr<ProxySecretStore> secrets) { m_secrets = std::move(secrets); }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    // Start values from a record (none for an add).
    void setConfig(const ProxyConfig &config);
    Q_INVOKABLE void setConfigMap(const QVariantMap &config);

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    bool loginMode() const { return m_loginMode; }
    void setLoginMode(bool value);
    int proxyId() const { return m_proxyId; }
    void setProxyId(int value);
    bool enable() const { return m_enable; }
    void setEnable(bool value);
    QString type() const { return m_type; }
    void setType(const QString &value);
    QString server() const { return m_server; }
    void setServer(const QString &value);
    QString portText() const { return m_port; }
    void setPortText(const QString &value);
    QString username() const { return m_username; }
    void setUsername(const QString &value);
    QString password() const { return m_password; }
    void setPassword(const QString &value);
    QString secret() const { return m_secret; }
    void setSecret(const QString &value);
    bool isEdit() const { return m_proxyId >= 1; }
    bool valid() const;
    QString serverError() const;
    QString portError() const;
    bool serverLinkUsable() const;
    bool saving() const { return m_saving; }

    // Whether a text is a host name or an IP address (IPv6 also in brackets).
    static bool isHostName(const QString &text);

    // The record the form describes.
    ProxyConfig config() const;

    Q_INVOKABLE void save();
    // Fills the form from the proxy link typed or pasted as the server.
    Q_INVOKABLE void applyServerLink();

signals:
    void pageChanged();
    void changed();
    void closeRequested(const QVariant &result);

private:
    QCoro::Task<> runSave();
    void setText(QString &field, const QString &value);
    TdClient &client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    TdClient *m_client = nullptr;
    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<ProxySecretStore> m_secrets;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_loginMode = false;
    int m_proxyId = 0;
    bool m_enable = true;
    QString m_type = QStringLiteral("socks5");
    QString m_server;
    QString m_port;
    QString m_username;
    QString m_password;
    QString m_secret;
    bool m_saving = false;
};
