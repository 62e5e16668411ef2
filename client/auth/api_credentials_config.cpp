/*
 * Loads and saves the user's own TDLib API id and hash, and picks the pair the app runs with.
 * effective() reads the stored config and takes it if it is usable, otherwise the pair set at
 * build time. The id is stored as text, though an integer is also accepted on reading.
 */
#include "api_credentials_config.h"

#include "platform/prefs_migration.h"

#include <limits>

namespace {
const QString kEnabled = QStringLiteral("vesk.api_credentials.enabled");
const QString kApiId = QStringLiteral("vesk.api_credentials.api_id");
const QString kApiHash = QStringLiteral("vesk.api_credentials.api_hash");

// An id outside the int range cannot be a TDLib API id.
int apiIdFrom(qint64 value)
{
    // Converting without this check would change the number: 5000000000 exceeds the int maximum of
    // 2147483647 and becomes 0 instead.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}
} // namespace

ApiCredentialsConfig ApiCredentialsConfig::fromPrefs(Preferences &prefs)
{
    ApiCredentialsConfig config;
    config.enabled = PrefsMigration::getBool(prefs, kEnabled).value_or(false);
    bool parsed = false;
    if (const auto text = PrefsMigration::getString(prefs, kApiId)) {
        const qint64 id = text->toLongLong(&parsed, 10);
        if (parsed)
            config.apiId = apiIdFrom(id);
    }
    // Also reached for the empty text that save() writes for an id below 1; without a stored
    // integer, apiId then keeps its default.
    if (!parsed) {
        // An older store may hold an integer under the same key.
        if (const auto number = PrefsMigration::getInt(prefs, kApiId))
            config.apiId = apiIdFrom(*number);
    }
    config.apiHash = PrefsMigration::getString(prefs, kApiHash).value_or(QString());
    return config;
}

void ApiCredentialsConfig::save(Preferences &prefs, const ApiCredentialsConfig &config)
{
    prefs.setBool(kEnabled, config.enabled);
    prefs.setString(kApiId, config.apiId < 1 ? QString() : QString::number(config.apiId));
    prefs.setString(kApiHash, config.apiHash.trimmed());
}

QCoro::Task<ApiCredentialsConfig> ApiCredentialsConfig::load(std::shared_ptr<Preferences> prefs)
{
    if (!prefs)
        prefs = Preferences::shared();
    co_return fromPrefs(*prefs);
}

QCoro::Task<> ApiCredentialsConfig::save(ApiCredentialsConfig config, std::shared_ptr<Preferences> prefs)
{
    if (!prefs)
        prefs = Preferences::shared();
    save(*prefs, config);
    co_return;
}

ApiCredentials ApiCredentials::buildDefault()
{
    ApiCredentials credentials;
    // Text that isn't a number gives id 0, as toInt() reports failure that way.
    credentials.apiId = QStringLiteral(VESK_DEFAULT_API_ID).toInt();
    credentials.apiHash = QStringLiteral(VESK_DEFAULT_API_HASH).trimmed();
    return credentials;
}

ApiCredentials ApiCredentials::effective(Preferences &prefs)
{
    const ApiCredentialsConfig config = ApiCredentialsConfig::fromPrefs(prefs);
    if (config.isUsable())
        return {config.apiId, config.apiHash.trimmed()};
    return buildDefault();
}
