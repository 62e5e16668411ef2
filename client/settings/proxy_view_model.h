#pragma once

#include "proxy_catalog.h"
#include "proxy_list_model.h"
#include "proxy_ping_result.h"

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>
#include <memory>
#include <optional>

class Preferences;
class ProxyAutoSwitch;
class ProxySecretStore;

class TdClient;

// The proxy screen: TDLib's proxies merged with the catalog's, their latencies, picking,
// deleting, turning proxies off and the auto-switch switch.
class ProxyViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page, for its dialogs and toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The screen serves sign-in.
    Q_PROPERTY(bool loginMode READ loginMode WRITE setLoginMode NOTIFY changed)
    // TDLib's list has not been read yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // A catalog fetch is under way.
    Q_PROPERTY(bool catalogLoading READ catalogLoading NOTIFY changed)
    // The last catalog fetch gave nothing.
    Q_PROPERTY(bool catalogFailed READ catalogFailed NOTIFY changed)
    // The shown state of the auto-switch switch.
    Q_PROPERTY(bool autoSwitch READ autoSwitch NOTIFY changed)
    // A ping of all rows is under way.
    Q_PROPERTY(bool pingingAll READ pingingAll NOTIFY changed)
    // No TDLib proxy is enabled.
    Q_PROPERTY(bool noProxySelected READ noProxySelected NOTIFY changed)
    // The merged rows: TDLib's proxies, then the catalog entries TDLib does not have.
    Q_PROPERTY(ProxyListModel *rows READ rowModel CONSTANT)
    // The promotion row is shown: outside sign-in, when this build names a bot.
    Q_PROPERTY(bool promotionShown READ promotionShown NOTIFY changed)
    // The bot's handle with its "@".
    Q_PROPERTY(QString promotionHandle READ promotionHandle NOTIFY changed)
    // Stands for the handle in the promotion text given to promotionParts.
    Q_PROPERTY(QString promotionMarker READ promotionMarker CONSTANT)
public:
    enum class PingState { Idle, Pinging, Ok, Failed };

    // The promotion row's chat bot: its handle without "@", the referral code of its start
    // parameter and the link domain. Deployment settings; no bot hides the row.
    struct Promotion {
        QString bot;
        QString start;
        QString domain;
    };

    explicit ProxyViewModel(QObject *parent = nullptr);
    ~ProxyViewModel() override;

    // Defaults: the shared ones.
    void setClient(TdClient *client) { m_client = client; }
    void setPreferences(std::shared_ptr<Preferences> prefs) { m_prefs = std::move(prefs); }
    void setSecrets(std::shared_ptr<ProxySecretStore> secrets) { m_secrets = std::move(secrets); }
    void setAutoSwitcher(ProxyAutoSwitch *autoSwitch) { m_autoSwitcher = autoSwitch; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    bool loginMode() const { return m_loginMode; }
    void setLoginMode(bool value);
    bool loading() const { return m_loading; }
    bool catalogLoading() const { return m_catalogLoading; }
    bool catalogFailed() const { return m_catalogFailed; }
    bool autoSwitch() const { return m_autoSwitch; }
    bool pingingAll() const { return m_pingingAll; }
    bool noProxySelected() const;
    ProxyListModel *rowModel() const { return m_rows; }
    void setPromotion(Promotion promotion);
    bool promotionShown() const { return !m_loginMode && !m_promotion.bot.isEmpty(); }
    QString promotionHandle() const { return u'@' + m_promotion.bot; }
    static QString promotionMarker() { return QStringLiteral("\uFFFC"); }
    // The promotion text around the handle, from the text with the marker in the handle's
    // place: the piece before it, and the pieces after it joined by the handle; both escaped
    // for styled text.
    Q_INVOKABLE QStringList promotionParts(const QString &marked) const;
    // The bot's link with the referral code, through linkRequested.
    Q_INVOKABLE void openPromotion();

    // Reads TDLib's list and the catalog, then pings everything once.
    Q_INVOKABLE void start();
    // The catalog fetched anew (not awaited) and every row pinged.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retryCatalog();
    Q_INVOKABLE void pingRow(int index);
    Q_INVOKABLE void pickRow(int index);
    Q_INVOKABLE void removeRow(int index);
    Q_INVOKABLE void disableProxy();
    Q_INVOKABLE void setAutoSwitchValue(bool value);
    // Rereads TDLib's list (after the edit form saved), pinging when asked.
    Q_INVOKABLE void reload(bool ping = false);
    // The edit form's start values for a TDLib row: proxyId, enable, config; empty
    // for a catalog row.
    Q_INVOKABLE QVariantMap editArguments(int index) const;

    // Test hooks.
    QCoro::Task<> bootstrap();
    QCoro::Task<> pingAll();

signals:
    void pageChanged();
    void changed();
    // A link to open as links in messages open.
    void linkRequested(const QString &url);

private:
    struct Row {
        std::optional<QJsonObject> proxy;
        std::optional<ProxyCatalogEntry> entry;
        QString location;
    };
    QList<Row> mergedRows() const;
    QList<ProxyRow> shownRows() const;
    // Brings the rows up to date, then tells the view.
    void notify();
    QCoro::Task<> load(bool ping = false);
    QCoro::Task<> loadCatalog(bool force = false);
    QCoro::Task<> runRetryCatalog();
    QCoro::Task<> pingAllBody();
    QCoro::Task<> pingOne(QJsonObject entry);
    QCoro::Task<> pingRemote(ProxyCatalogEntry entry);
    QCoro::Task<> enable(QJsonObject entry);
    QCoro::Task<> enableRemote(ProxyCatalogEntry entry);
    QCoro::Task<> remove(qint64 id);
    QCoro::Task<> runDisable();
    QCoro::Task<> runSetAutoSwitch(bool value);
    TdClient &client() const;
    ProxyAutoSwitch &switcher() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    TdClient *m_client = nullptr;
    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<ProxySecretStore> m_secrets;
    ProxyAutoSwitch *m_autoSwitcher = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_loginMode = false;
    Promotion m_promotion;

    QList<QJsonObject> m_proxies;
    QList<ProxyCatalogEntry> m_catalog;
    bool m_loading = true;
    bool m_catalogLoading = true;
    bool m_catalogFailed = false;
    bool m_autoSwitch = false;
    bool m_pingingAll = false;
    bool m_pingAllRunning = false;
    QHash<qint64, PingState> m_pingState;
    QHash<qint64, qint64> m_pingMs;
    QHash<QString, PingState> m_remotePingState;
    QHash<QString, qint64> m_remotePingMs;
    ProxyListModel *m_rows;
};
