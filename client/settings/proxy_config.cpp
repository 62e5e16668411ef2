/*
 * Turns a proxy record into TDLib JSON and back, reads one out of a proxy link, and keeps the
 * chosen one across runs. The saved record is split: switch, type, server, port and username live
 * in the preferences, the password and the secret in the secure store. Loading reads the
 * preferences first and lets the secure store override the two secrets. Saving writes the secure
 * store first, so that a refusal there leaves the preferences untouched. Both update one
 * process-wide usable flag, and applying or switching off a proxy is built on them.
 */
#include "proxy_config.h"

#include "proxy_secret_store.h"

#include "platform/prefs_migration.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUrlQuery>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {
const QString kEnabled = QStringLiteral("vesk.proxy.enabled");
const QString kType = QStringLiteral("vesk.proxy.type");
const QString kServer = QStringLiteral("vesk.proxy.server");
const QString kPort = QStringLiteral("vesk.proxy.port");
const QString kUsername = QStringLiteral("vesk.proxy.username");
// This key and the next name the value both in the secure store and in old preference entries, so
// a changed text loses sight of both.
const QString kPassword = QStringLiteral("vesk.proxy.password");
const QString kSecret = QStringLiteral("vesk.proxy.secret");
const QString kAutoSwitch = QStringLiteral("vesk.proxy.autoSwitch");

const QLatin1StringView kAtType("@type");

// An unknown or empty type falls through to SOCKS5, so the JSON, the comparison with TDLib entries
// and the missing-type default all agree.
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

std::shared_ptr<ProxySecretStore> secretsOr(std::shared_ptr<ProxySecretStore> secrets)
{
    return secrets ? std::move(secrets) : ProxySecretStore::shared();
}

// Puts the password of the saved record back after a save that failed half-way.
QCoro::Task<> rollBackPassword(std::shared_ptr<ProxySecretStore> secure, std::optional<QString> old)
{
    try {
        // No old value means the item is removed, not written empty: load() lets an item that
        // exists win, so an empty one would hide a password still held in an old preference entry.
        if (old)
            co_await secure->write(kPassword, *old);
        else
            co_await secure->remove(kPassword);
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "could not restore the proxy password after a failed save:" << e.what();
    }
}

// A decimal integer; nothing for any other text.
std::optional<qint64> decimal(const QString &text)
{
    bool ok = false;
    // Text that is no number and a value too large for 64 bits both clear ok. The range of a port
    // is left to the caller.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
} // namespace

void ProxyUsableFlag::set(bool value)
{
    if (m_value == value)
        return;
    // Stored before the signal, so a listener that calls value() already sees the new state.
    m_value = value;
    emit changed(value);
}

ProxyUsableFlag &ProxyConfig::usableListenable()
{
    // Created on first use and kept until the process ends, so listeners may hold the reference,
    // even during static destruction.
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
    // The server goes out trimmed, which is why matchesTdProxy() trims its own side before
    // comparing.
    return {{kAtType, QStringLiteral("proxy")}, {"server", server.trimmed()}, {"port", port}, {"type", tdType()}};
}

QJsonObject ProxyConfig::addProxyRequest() const
{
    return {{kAtType, QStringLiteral("addProxy")}, {"proxy", tdProxy()}, {"enable", true}};
}

QJsonObject ProxyConfig::editProxyRequest(bool enable, qint64 proxyId) const
{
    return {{kAtType, QStringLiteral("editProxy")}, {"proxy_id", proxyId}, {"proxy", tdProxy()}, {"enable", enable}};
}

ProxyConfig ProxyConfig::copy(bool enabled, std::optional<bool> configured) const
{
    ProxyConfig next = *this;
    next.enabled = enabled;
    // Without a value the copy keeps the configured state it had.
    if (configured)
        next.configured = *configured;
    return next;
}

ProxyConfig ProxyConfig::fromTdProxy(const QJsonObject &entry)
{
    const QJsonObject details = tdProxyDetails(entry);
    // A missing type object becomes an empty one: the name is then empty, the type falls to SOCKS5
    // and the credentials stay empty.
    const QJsonObject tdType = TdJson::obj(details, QLatin1StringView("type")).value_or(QJsonObject());
    const QString name = text(tdType, kAtType);
    ProxyConfig config;
    config.configured = true;
    config.enabled = true;
    config.type = name == QLatin1StringView("proxyTypeHttp") ? QStringLiteral("http")
        : name == QLatin1StringView("proxyTypeMtproto")      ? QStringLiteral("mtproto")
                                                             : QStringLiteral("socks5");
    config.server = text(details, QLatin1StringView("server"));
    const qint64 port = TdJson::integer(details, QLatin1StringView("port")).value_or(0);
    // Checked before narrowing to int: 4294967739 would otherwise wrap to 443. It is the range of
    // int, not of ports, so 70000 passes here.
    config.port = port >= 0 && port <= 0x7fffffff ? static_cast<int>(port) : 0;
    config.username = text(tdType, QLatin1StringView("username"));
    config.password = text(tdType, QLatin1StringView("password"));
    config.secret = text(tdType, QLatin1StringView("secret"));
    return config;
}

QStringList ProxyConfig::linkDomains()
{
    // Compared with a lower-cased host, so new entries must be in lower case.
    return {QStringLiteral("t.me"), QStringLiteral("telegram.me"), QStringLiteral("telegram.dog")};
}

// Works in three steps: the scheme and host decide whether the text is a proxy link, the word
// "socks" or "proxy" picks the type, and the query fills the fields. A missing server, a port
// outside 1 to 65535 or an MTProto link without a secret gives nothing, never a half-filled
// record.
std::optional<ProxyConfig> ProxyConfig::fromTelegramUrl(const QString &input)
{
    QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // People paste links without a scheme; without one, QUrl would read the domain as part of the
    // path and host() would be empty.
    if (!trimmed.contains(QLatin1StringView("://")))
        trimmed.prepend(QLatin1StringView("https://"));
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyDecoded).toLower();

    QString kind;
    if (scheme == QLatin1StringView("tg")) {
        kind = host.isEmpty() ? url.path(QUrl::FullyDecoded).toLower() : host;
    } else {
        bool accepted = false;
        // Whole hosts are compared, so a longer name that merely ends in or contains a link domain
        // is refused.
        for (const QString &domain : linkDomains())
            accepted = accepted || host == domain || host == QLatin1StringView("www.") + domain;
        if (!accepted)
            return std::nullopt;
        // The first segment that is not blank counts: "/proxy/x" splits into "", "proxy" and "x",
        // and gives "proxy".
        for (const QString &segment : url.path(QUrl::FullyDecoded).split(u'/')) {
            if (!segment.trimmed().isEmpty()) {
                kind = segment.trimmed().toLower();
                break;
            }
        }
    }
    QString type;
    if (kind == QLatin1StringView("socks"))
        type = QStringLiteral("socks5");
    else if (kind == QLatin1StringView("proxy"))
        type = QStringLiteral("mtproto");
    else
        return std::nullopt;

    // Form encoding: a plus sign is a space.
    QString queryText = url.query(QUrl::FullyEncoded);
    // Done while the query is still encoded: a real plus sign is "%2B" at this point and survives,
    // whereas after decoding the two could not be told apart.
    queryText.replace(u'+', QLatin1StringView("%20"));
    const QUrlQuery query(queryText);
    const auto param = [&query](const char *name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        if (!query.hasQueryItem(key))
            return std::nullopt;
        return query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
    };
    ProxyConfig config;
    config.configured = true;
    config.enabled = true;
    config.type = type;
    config.server = param("server").value_or(QString());
    // A missing or unreadable port becomes 0 and is refused by the check below.
    const qint64 port = decimal(param("port").value_or(QString())).value_or(0);
    if (config.server.isEmpty() || port < 1 || port > 65535)
        return std::nullopt;
    config.port = static_cast<int>(port);
    config.secret = param("secret").value_or(QString());
    if (type == QLatin1StringView("mtproto") && config.secret.isEmpty())
        return std::nullopt;
    // The short name wins whenever it is present, even when its value is empty; the long one is
    // looked at when the short one is absent.
    config.username = param("user").value_or(param("username").value_or(QString()));
    config.password = param("pass").value_or(param("password").value_or(QString()));
    return config;
}

QJsonObject ProxyConfig::tdProxyDetails(const QJsonObject &entry)
{
    // Entries come in two shapes: with the proxy nested under "proxy", or with server, port and
    // type at the top level.
    const QJsonValue nested = entry.value(QLatin1StringView("proxy"));
    return nested.isObject() ? nested.toObject() : entry;
}

// Compares server, port, type and the credentials that type uses; enabled and configured play no
// part. Text is compared exactly, so a server in other letter case is another proxy.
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
    // MTProto has a secret and no login, so a username left in the record must not spoil the
    // match.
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
    // The presence of the key counts, not its value: save() writes it each time, so a proxy saved
    // switched off is still configured.
    config.configured = PrefsMigration::containsKey(prefs, kEnabled);
    config.enabled = PrefsMigration::getBool(prefs, kEnabled).value_or(false);
    config.type = PrefsMigration::getString(prefs, kType).value_or(QStringLiteral("socks5"));
    config.server = PrefsMigration::getString(prefs, kServer).value_or(QString());
    const qint64 port = PrefsMigration::getInt(prefs, kPort).value_or(0);
    config.port = port >= 0 && port <= 0x7fffffff ? static_cast<int>(port) : 0;
    config.username = PrefsMigration::getString(prefs, kUsername).value_or(QString());
    config.password = PrefsMigration::getString(prefs, kPassword).value_or(QString());
    config.secret = PrefsMigration::getString(prefs, kSecret).value_or(QString());
    // Can be set before the secrets are read, since isUsable() looks at the switch, the server and
    // the port alone.
    usableListenable().set(config.isUsable());
    return config;
}

QCoro::Task<ProxyConfig> ProxyConfig::load(std::shared_ptr<Preferences> prefs,
                                           std::shared_ptr<ProxySecretStore> secrets)
{
    const std::shared_ptr<Preferences> store = storeOr(std::move(prefs));
    const std::shared_ptr<ProxySecretStore> secure = secretsOr(std::move(secrets));
    ProxyConfig config = fromPrefs(*store);
    // With no proxy ever saved there is nothing of it in the secure store either, and the
    // store (a keyring over D-Bus) is not woken for nothing.
    if (!config.configured && config.server.isEmpty())
        co_return config;
    // An item of the secure store wins over an old preference entry.
    if (const std::optional<QString> password = co_await secure->read(kPassword))
        config.password = *password;
    // Read apart from the password, so one value may come from the secure store and the other from
    // its old entry.
    if (const std::optional<QString> secret = co_await secure->read(kSecret))
        config.secret = *secret;
    co_return config;
}

QCoro::Task<> ProxyConfig::save(std::shared_ptr<Preferences> prefs, std::shared_ptr<ProxySecretStore> secrets) const
{
    const std::shared_ptr<Preferences> store = storeOr(std::move(prefs));
    const std::shared_ptr<ProxySecretStore> secure = secretsOr(std::move(secrets));
    // Copied before the first suspension, so the caller may change or destroy its object while the
    // secure store is still answering.
    const ProxyConfig config = *this;
    // Whole or nothing: the secrets first, so that a store that refuses them leaves the
    // saved record as it was; a password already written goes back to its old value.
    const std::optional<QString> oldPassword = co_await secure->read(kPassword);
    co_await secure->write(kPassword, config.password);
    // The language forbids co_await inside a catch handler, so the exception is kept and the
    // roll-back runs after the block.
    std::exception_ptr failure;
    try {
        co_await secure->write(kSecret, config.secret);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await rollBackPassword(secure, oldPassword);
        std::rethrow_exception(failure);
    }
    // Nothing is awaited from here to the end, so other coroutines on this thread cannot see a
    // half-written record.
    store->setBool(kEnabled, config.enabled);
    store->setString(kType, config.type);
    store->setString(kServer, config.server.trimmed());
    store->setInt(kPort, config.port);
    store->setString(kUsername, config.username);
    // Old entries in the clear go once the secure store keeps the values.
    if (secure->persistent()) {
        for (const QString &key : {kPassword, kSecret}) {
            store->remove(key);
            store->remove(PrefsMigration::legacyKey(key));
        }
    }
    // Reached after a complete save; a failed one leaves the flag as it was.
    usableListenable().set(config.isUsable());
}

QCoro::Task<> ProxyConfig::applyAndSave(TdClient &td, std::shared_ptr<Preferences> prefs,
                                        std::shared_ptr<ProxySecretStore> secrets) const
{
    // Remembered in a flag because the retry must come after save(): it applies the saved record,
    // which until then is the previous one.
    bool applied = true;
    try {
        co_await td.applyProxyConfig(tdSetting());
    } catch (const std::exception &) {
        applied = false;
    }
    co_await save(prefs, secrets);
    if (!applied)
        co_await td.applySavedProxyToActive();
}

QCoro::Task<> ProxyConfig::disable(std::shared_ptr<Preferences> prefs, std::shared_ptr<ProxySecretStore> secrets)
{
    // save() writes the whole record, so it is loaded with its secrets first; otherwise switching
    // off would overwrite them with empty text.
    const ProxyConfig config = co_await load(prefs, secrets);
    co_await config.copy(false, true).save(prefs, secrets);
}

QCoro::Task<bool> ProxyConfig::loadAutoSwitch(std::shared_ptr<Preferences> prefs)
{
    const std::shared_ptr<Preferences> store = storeOr(std::move(prefs));
    // Kept apart from the proxy record, so saving or disabling a proxy does not touch it; never
    // saved means off.
    co_return PrefsMigration::getBool(*store, kAutoSwitch).value_or(false);
}

QCoro::Task<> ProxyConfig::saveAutoSwitch(bool value, std::shared_ptr<Preferences> prefs)
{
    const std::shared_ptr<Preferences> store = storeOr(std::move(prefs));
    store->setBool(kAutoSwitch, value);
    // Makes this a coroutine although it awaits nothing; the value is already written when the
    // caller gets the task.
    co_return;
}
