#pragma once

#include <QString>

class Preferences;

// The user's own TDLib API id and hash, if they chose to use them.
struct ApiCredentialsConfig {
    bool enabled = false;
    int apiId = 0;
    QString apiHash;

    bool isUsable() const { return enabled && apiId > 0 && !apiHash.trimmed().isEmpty(); }

    static ApiCredentialsConfig fromPrefs(Preferences &prefs);
    static void save(Preferences &prefs, const ApiCredentialsConfig &config);
};

// The API pair a TDLib client gets: the user's usable credentials, else the build's.
struct ApiCredentials {
    int apiId = 0;
    QString apiHash;
    bool isValid() const { return apiId > 0 && !apiHash.isEmpty(); }

    static ApiCredentials effective(Preferences &prefs);
    static ApiCredentials buildDefault();
};
