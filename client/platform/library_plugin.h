#pragma once

// Plugins of ours that pull in heavy libraries (FFmpeg) sit beside the app's own libraries
// and load on first use, so the app starts without them. Gives the plugin's symbol, or null
// (logged) when the plugin or the symbol cannot be loaded; a plugin stays loaded for good.
void *resolvePluginSymbol(const char *fileName, const char *symbol);
