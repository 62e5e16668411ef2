#pragma once

#include "media_engine.h"

// The platform's playback engine, Qt Multimedia in a plugin beside the app's libraries that
// loads with the first player, so the app starts without Qt Multimedia. When the plugin
// cannot be loaded, every player fails to initialise with a clear error.
class PlatformMediaEngine : public MediaEngine {
public:
    std::unique_ptr<MediaEnginePlayer> create(const QString &path) override;
};
