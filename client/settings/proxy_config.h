#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

class Preferences;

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
    QJsonObject tdProxy() const;
    QJsonObject addProxyRequest() const;
    // Whether a TDLib proxy entry (nested or flat) is this proxy.
    bool matchesTdProxy(const QJsonObject &entry) const;
    // "HTTP", "MTProto" or "SOCKS5", for log lines.
    QString label() const;

    // The object of an entry that holds server, port and type.
    static QJsonObject tdProxyDetails(const QJsonObject &entry);

    // The saved record; a missing value takes its default. Sets the usable flag.
    static ProxyConfig fromPrefs(Preferences &prefs);
    static QCoro::Task<ProxyConfig> load(std::shared_ptr<Preferences> prefs = {});
    // Saves the saved record again switched off, everything else kept.
    static QCoro::Task<> disable(std::shared_ptr<Preferences> prefs = {});

    static ProxyUsableFlag &usableListenable();
};
