/*
 * Turns a proxy choice into TDLib JSON and recognises the same proxy in a TDLib entry.
 * addProxyRequest() wraps tdProxy(), and matches() compares an entry with the fields tdProxy()
 * would send, trimming the server in the same way. label() reduces the type object to a short name
 * that carries no credentials.
 */
#include "td_proxy_setting.h"

#include "json_helpers.h"

namespace {
const QLatin1StringView kAtType("@type");

// A text member; absent or not a text counts as empty.
QString text(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}
} // namespace

QJsonObject TdProxySetting::tdProxy() const
{
    return {{kAtType, QStringLiteral("proxy")}, {"server", server.trimmed()}, {"port", port}, {"type", type}};
}

QJsonObject TdProxySetting::addProxyRequest() const
{
    return {{kAtType, QStringLiteral("addProxy")}, {"proxy", tdProxy()}, {"enable", true}};
}

bool TdProxySetting::matches(const QJsonObject &entry) const
{
    const QJsonValue nested = entry.value(QLatin1StringView("proxy"));
    const QJsonObject details = nested.isObject() ? nested.toObject() : entry;
    if (text(details, QLatin1StringView("server")) != server.trimmed())
        return false;
    // An absent port reads as 0, so it equals only a setting whose port is still 0.
    if (TdJson::integer(details, QLatin1StringView("port")).value_or(0) != port)
        return false;
    const QJsonObject entryType = TdJson::obj(details, QLatin1StringView("type")).value_or(QJsonObject());
    const QString expected = text(type, kAtType);
    if (text(entryType, kAtType) != expected)
        return false;
    // Only the credentials that belong to the type are compared. Absent ones count as empty, so an
    // entry without a username equals a setting with an empty one.
    if (expected == QLatin1StringView("proxyTypeMtproto"))
        return text(entryType, QLatin1StringView("secret")) == text(type, QLatin1StringView("secret"));
    return text(entryType, QLatin1StringView("username")) == text(type, QLatin1StringView("username"))
        && text(entryType, QLatin1StringView("password")) == text(type, QLatin1StringView("password"));
}

QString TdProxySetting::label() const
{
    const QString name = text(type, kAtType);
    if (name == QLatin1StringView("proxyTypeHttp"))
        return QStringLiteral("HTTP");
    if (name == QLatin1StringView("proxyTypeMtproto"))
        return QStringLiteral("MTProto");
    // An unknown or empty type name ends up here too.
    return QStringLiteral("SOCKS5");
}
