#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class Preferences;

// The user's own TDLib API id and hash, if they chose to use them. The hash is never
// logged.
struct ApiCredentialsConfig {
    bool enabled = false;
    int apiId = 0;
    QString apiHash;

    bool isUsable() const { return enabled && apiId > 0 && !apiHash.trimmed().isEmpty(); }

    // Reads through the legacy-key migration: a value found only under the old prefix
    // is copied forward.
    static ApiCredentialsConfig fromPrefs(Preferences &prefs);
    static void save(Preferences &prefs, const ApiCredentialsConfig &config);

    // The same over a store; without one, the process-wide preferences.
    static QCoro::Task<ApiCredentialsConfig> load(std::shared_ptr<Preferences> prefs = {});
    static QCoro::Task<> save(ApiCredentialsConfig config, std::shared_ptr<Preferences> prefs = {});
};

// The API pair a TDLib client gets: the user's usable credentials, else the build's.
struct ApiCredentials {
    int apiId = 0;
    QString apiHash;
    bool isValid() const { return apiId > 0 && !apiHash.isEmpty(); }

    static ApiCredentials effective(Preferences &prefs);
    static ApiCredentials buildDefault();
};
