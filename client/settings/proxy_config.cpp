#include "proxy_config.h"

#include "app/prefs_migration.h"
#include "tdlib/json_helpers.h"

namespace {
const QString kEnabled = QStringLiteral("vesk.proxy.enabled");
const QString kType = QStringLiteral("vesk.proxy.type");
const QString kServer = QStringLiteral("vesk.proxy.server");
const QString kPort = QStringLiteral("vesk.proxy.port");
const QString kUsername = QStringLiteral("vesk.proxy.username");
const QString kPassword = QStringLiteral("vesk.proxy.password");
const QString kSecret = QStringLiteral("vesk.proxy.secret");

const QLatin1StringView kAtType("@type");

QString tdTypeName(const QString &type)
{
    if (type == QLatin1StringView("http"))
        return QStringLiteral("proxyTypeHttp");
    if (type == QLatin1StringView("mtproto"))
        return QStringLiteral("proxyTypeMtproto");
    return QStringLiteral("proxyTypeSocks5");
}

// A text member; absent or not a text counts as empty.
QString text(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

std::shared_ptr<Preferences> storeOr(std::shared_ptr<Preferences> prefs)
{
    return prefs ? std::move(prefs) : Preferences::shared();
}
} // namespace

void ProxyUsableFlag::set(bool value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit changed(value);
}

ProxyUsableFlag &ProxyConfig::usableListenable()
{
    static ProxyUsableFlag *flag = new ProxyUsableFlag;
    return *flag;
}

QJsonObject ProxyConfig::tdType() const
{
    const QString name = tdTypeName(type);
    if (name == QLatin1StringView("proxyTypeHttp"))
        return {{kAtType, name}, {"username", username}, {"password", password}, {"http_only", false}};
    if (name == QLatin1StringView("proxyTypeMtproto"))
        return {{kAtType, name}, {"secret", secret}};
    return {{kAtType, name}, {"username", username}, {"password", password}};
}

QJsonObject ProxyConfig::tdProxy() const
{
    return {{kAtType, QStringLiteral("proxy")}, {"server", server.trimmed()}, {"port", port}, {"type", tdType()}};
}

QJsonObject ProxyConfig::addProxyRequest() const
{
    return {{kAtType, QStringLiteral("addProxy")}, {"proxy", tdProxy()}, {"enable", true}};
}

QJsonObject ProxyConfig::tdProxyDetails(const QJsonObject &entry)
{
    const QJsonValue nested = entry.value(QLatin1StringView("proxy"));
    return nested.isObject() ? nested.toObject() : entry;
}

bool ProxyConfig::matchesTdProxy(const QJsonObject &entry) const
{
    const QJsonObject details = tdProxyDetails(entry);
    if (text(details, QLatin1StringView("server")) != server.trimmed())
        return false;
    if (TdJson::integer(details, QLatin1StringView("port")).value_or(0) != port)
        return false;
    const QJsonObject tdType = TdJson::obj(details, QLatin1StringView("type")).value_or(QJsonObject());
    const QString expected = tdTypeName(type);
    if (text(tdType, kAtType) != expected)
        return false;
    if (expected == QLatin1StringView("proxyTypeMtproto"))
        return text(tdType, QLatin1StringView("secret")) == secret;
    return text(tdType, QLatin1StringView("username")) == username
        && text(tdType, QLatin1StringView("password")) == password;
}

QString ProxyConfig::label() const
{
    if (type == QLatin1StringView("http"))
        return QStringLiteral("HTTP");
    if (type == QLatin1StringView("mtproto"))
        return QStringLiteral("MTProto");
    return QStringLiteral("SOCKS5");
}

ProxyConfig ProxyConfig::fromPrefs(Preferences &prefs)
{
    ProxyConfig config;
    config.configured = PrefsMigration::containsKey(prefs, kEnabled);
    config.enabled = PrefsMigration::getBool(prefs, kEnabled).value_or(false);
    config.type = PrefsMigration::getString(prefs, kType).value_or(QStringLiteral("socks5"));
    config.server = PrefsMigration::getString(prefs, kServer).value_or(QString());
    const qint64 port = PrefsMigration::getInt(prefs, kPort).value_or(0);
    config.port = port >= 0 && port <= 0x7fffffff ? static_cast<int>(port) : 0;
    config.username = PrefsMigration::getString(prefs, kUsername).value_or(QString());
    config.password = PrefsMigration::getString(prefs, kPassword).value_or(QString());
    config.secret = PrefsMigration::getString(prefs, kSecret).value_or(QString());
    usableListenable().set(config.isUsable());
    return config;
}

QCoro::Task<ProxyConfig> ProxyConfig::load(std::shared_ptr<Preferences> prefs)
{
    const std::shared_ptr<Preferences> store = storeOr(std::move(prefs));
    co_return fromPrefs(*store);
}

QCoro::Task<> ProxyConfig::disable(std::shared_ptr<Preferences> prefs)
{
    const std::shared_ptr<Preferences> store = storeOr(std::move(prefs));
    ProxyConfig config = fromPrefs(*store);
    config.enabled = false;
    config.configured = true;
    // The password and the secret stay where they are kept.
    store->setBool(kEnabled, config.enabled);
    store->setString(kType, config.type);
    store->setString(kServer, config.server.trimmed());
    store->setInt(kPort, config.port);
    store->setString(kUsername, config.username);
    usableListenable().set(config.isUsable());
    co_return;
}
