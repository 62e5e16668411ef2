#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A WEBM decoder behind a plain interface. FFmpeg and its codec libraries live in a plugin
// that is loaded with the first video sticker, so the app starts without them.
class WebmFrameSource {
public:
    virtual ~WebmFrameSource() = default;
    // The next frame scaled to fit the size, starting over after the last one; a null
    // image when the file has no frame or decoding fails.
    virtual QImage nextFrame(QSize size) = 0;
    virtual double frameInterval() const = 0;
    virtual QSize videoSize() const = 0;
};

// Stickers are at most 512 pixels a side and custom emoji 100: a video with a larger side
// (beyond a margin) is refused before any decoder allocates for it.
inline constexpr int kWebmMaxSide = 1024;

// The plugin's entry point: a source for the file, or null when it is not a video the
// plugin decodes.
using WebmOpenFunction = WebmFrameSource *(*)(const QString &path);
inline constexpr char kWebmOpenSymbol[] = "vesk_open_webm";
inline constexpr char kWebmPluginName[] = "libVeskWebmDecoder.so";
