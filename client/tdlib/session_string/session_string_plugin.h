#pragma once

// The session-string layer as a plugin beside the app's libraries (it links OpenSSL), loaded
// with the first export or import: its file and the symbol that gives its functions.
struct SessionLayerFunctions {
    const char *(*exportSessionString)(const char *binlogPath, int apiId, int zero, long long userId);
    int (*importSessionString)(const char *sessionString, const char *binlogPath);
    const char *(*lastError)();
};

inline constexpr char kSessionLayerPluginName[] = "libVeskSessionString.so";
inline constexpr char kSessionLayerSymbol[] = "vesk_session_layer";
using SessionLayerFunction = const SessionLayerFunctions *(*)();
