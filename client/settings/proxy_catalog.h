#pragma once

#include "proxy_config.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

class Preferences;
class QNetworkAccessManager;

// One proxy of the public catalog.
struct ProxyCatalogEntry {
    ProxyConfig config;
    QString location;
    QString status;

    QJsonObject toJson() const;
    // "r:" server ":" port ":" secret.
    QString key() const;
};

// The public proxy catalog: fetched from several sources at once, the first good answer
// wins; kept in memory for an hour and in the preferences for when every source fails.
// Catalog bodies are outside input: they are parsed strictly and never logged.
class ProxyCatalog {
public:
    // Never fails: on a failed race the stored copy, else the last list, else nothing.
    static QCoro::Task<QList<ProxyCatalogEntry>> fetch(bool force = false, std::shared_ptr<Preferences> prefs = {});
    // Throws FormatError when the body is not JSON or a member has the wrong kind.
    static QList<ProxyCatalogEntry> parseBody(const QByteArray &body);
    static std::optional<ProxyConfig> configFromFields(const QJsonObject &element);

    // The source addresses: the "vesk.proxy.catalog.sources" setting, else the built-in ones.
    static QStringList sources(Preferences &prefs);
    static QStringList defaultSources();

    // The network access used for fetches; nullptr restores the app's own.
    static void setNetworkAccess(QNetworkAccessManager *http);
    // Forgets the memory cache.
    static void resetCache();
};
