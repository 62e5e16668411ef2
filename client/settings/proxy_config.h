#pragma once

#include "tdlib/td_proxy_setting.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class Preferences;
class ProxySecretStore;
class TdClient;

// Whether the saved proxy is usable: false until the first load; listeners hear only
// changes.
class ProxyUsableFlag : public QObject {
    Q_OBJECT
    // The saved proxy is switched on with a server and a port.
    Q_PROPERTY(bool value READ value NOTIFY changed)
public:
    bool value() const { return m_value; }
    void set(bool value);

signals:
    void changed(bool value);

private:
    bool m_value = false;
};

// The app's proxy record: the proxy the user last chose, or one parsed from elsewhere.
// The password and the secret never reach a log line.
struct ProxyConfig {
    bool configured = true;
    bool enabled = false;
    QString type = QStringLiteral("socks5");
    QString server;
    int port = 0;
    QString username;
    QString password;
    QString secret;

    bool isUsable() const { return enabled && !server.trimmed().isEmpty() && port >= 1; }

    QJsonObject tdType() const;
    // The proxy as a TDLib client gets it.
    TdProxySetting tdSetting() const { return {configured, enabled, server, port, tdType()}; }
    QJsonObject tdProxy() const;
    QJsonObject addProxyRequest() const;
    QJsonObject editProxyRequest(bool enable, qint64 proxyId) const;
    // The same proxy, with enabled and, when given, configured changed.
    ProxyConfig copy(bool enabled, std::optional<bool> configured = {}) const;
    bool operator==(const ProxyConfig &) const = default;
    // Whether a TDLib proxy entry (nested or flat) is this proxy.
    bool matchesTdProxy(const QJsonObject &entry) const;
    // "HTTP", "MTProto" or "SOCKS5", for log lines.
    QString label() const;

    // The object of an entry that holds server, port and type.
    static QJsonObject tdProxyDetails(const QJsonObject &entry);
    // The record of a TDLib proxy entry; configured and enabled are true.
    static ProxyConfig fromTdProxy(const QJsonObject &entry);
    // A proxy link ("https://<link domain>/proxy?...", "tg://socks?..."), or nothing
    // when the text is not an acceptable one.
    static std::optional<ProxyConfig> fromTelegramUrl(const QString &text);
    // The link hosts accepted besides "tg:" links, each also with "www." in front.
    static QStringList linkDomains();

    // The saved record as the preferences hold it, the secrets from their old entries.
    // Sets the usable flag.
    static ProxyConfig fromPrefs(Preferences &prefs);
    // The saved record, the secrets from the secure store when it has them; a missing
    // value takes its default. Sets the usable flag.
    static QCoro::Task<ProxyConfig> load(std::shared_ptr<Preferences> prefs = {},
                                         std::shared_ptr<ProxySecretStore> secrets = {});
    // The password and the secret go to the secure store; a value moved there leaves
    // the preferences. Sets the usable flag.
    QCoro::Task<> save(std::shared_ptr<Preferences> prefs = {}, std::shared_ptr<ProxySecretStore> secrets = {}) const;
    // Applies the record to the active TDLib client and saves it; where the client does not
    // take it (one not ready yet), saves it first and applies the saved record. Throws when
    // saving or applying the saved record fails.
    QCoro::Task<> applyAndSave(TdClient &td, std::shared_ptr<Preferences> prefs = {},
                               std::shared_ptr<ProxySecretStore> secrets = {}) const;
    // Saves the saved record again switched off, everything else kept.
    static QCoro::Task<> disable(std::shared_ptr<Preferences> prefs = {},
                                 std::shared_ptr<ProxySecretStore> secrets = {});

    static QCoro::Task<bool> loadAutoSwitch(std::shared_ptr<Preferences> prefs = {});
    static QCoro::Task<> saveAutoSwitch(bool value, std::shared_ptr<Preferences> prefs = {});

    static ProxyUsableFlag &usableListenable();
};
