#include "api_credentials_config.h"

#include "app/prefs_migration.h"

namespace {
const QString kEnabled = QStringLiteral("vesk.api_credentials.enabled");
const QString kApiId = QStringLiteral("vesk.api_credentials.api_id");
const QString kApiHash = QStringLiteral("vesk.api_credentials.api_hash");
} // namespace

ApiCredentialsConfig ApiCredentialsConfig::fromPrefs(Preferences &prefs)
{
    ApiCredentialsConfig config;
    config.enabled = PrefsMigration::getBool(prefs, kEnabled).value_or(false);
    bool parsed = false;
    if (const auto text = PrefsMigration::getString(prefs, kApiId)) {
        const int id = text->toInt(&parsed, 10);
        if (parsed)
            config.apiId = id;
    }
    if (!parsed) {
        // An older store may hold an integer under the same key.
        if (const auto number = PrefsMigration::getInt(prefs, kApiId))
            config.apiId = static_cast<int>(*number);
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

ApiCredentials ApiCredentials::buildDefault()
{
    ApiCredentials credentials;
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
