#pragma once

// Plugins of ours that pull in heavy libraries (FFmpeg) sit beside the app's own libraries
// and load on first use, so the app starts without them. Gives the plugin's symbol, or null
// (logged) when the plugin or the symbol cannot be loaded; a plugin stays loaded for good.
void *resolvePluginSymbol(const char *fileName, const char *symbol);

// The plugin's entry point as the function type that the plugin's header names.
template <typename Function> Function resolvePluginFunction(const char *fileName, const char *symbol)
{
    return reinterpret_cast<Function>(resolvePluginSymbol(fileName, symbol));
}
