#pragma once

#include <QJsonObject>
#include <QString>

// The API pair a TDLib client is given.
struct TdApiCredentials {
    int apiId = 0;
    QString apiHash;
    bool isValid() const { return apiId > 0 && !apiHash.isEmpty(); }
};

// A proxy as TDLib clients get it. The type object may hold a password or a secret: it
// never reaches a log line.
struct TdProxySetting {
    // False when no proxy was ever chosen: nothing is applied, not even "disableProxy".
    bool configured = false;
    bool enabled = false;
    QString server;
    int port = 0;
    // A TDLib proxyType object: proxyTypeSocks5, proxyTypeHttp or proxyTypeMtproto.
    QJsonObject type;

    bool isUsable() const { return enabled && !server.trimmed().isEmpty() && port >= 1; }
    // The TDLib "proxy" object.
    QJsonObject tdProxy() const;
    QJsonObject addProxyRequest() const;
    // Whether a TDLib proxy entry (nested in "proxy" or flat) is this proxy.
    bool matches(const QJsonObject &entry) const;
    // "HTTP", "MTProto" or "SOCKS5", for log lines.
    QString label() const;
};
