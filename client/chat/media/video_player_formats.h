#pragma once

#include "tdlib/td_file_progress.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The texts, measures and control choices of the video player's screen.
namespace VideoPlayerFormats {

// "03:07", and from one hour on "1:03:07".
QString time(qint64 ms);
// "1x", "0.75x".
QString speed(double speed);
// "0 B", "512 B", "1.5 KB", "23 MB".
QString bytes(qint64 count);
// A rate in bytes a second without its "/s": "0 KB" for none.
QString rate(double bytesPerSecond);

// The part of the video that can be played at once, 0..1: the download, the engine's buffer
// or the position, whichever reaches furthest; 1 once the download completed.
double loadedFraction(const std::optional<TdFileProgress> &progress, qint64 bufferedEndMs, qint64 positionMs,
                      qint64 durationMs);

// The controls of the floating player's bottom row for its width, in order: "mode",
// "systemPip", "position", "scrubber", "mute", "volume", "speed", "fullscreen".
QStringList compactBar(double width, bool pictureInPicture, bool hasModeChange, bool systemPipSupported);

// Whether the regular controls use their compact chrome: a full-screen player whose window's
// shorter side is under 600, or one embedded in the split pane.
bool usesCompactChrome(bool fullscreen, bool embedded, QSizeF window);

// The largest size of the aspect of frame that fits the area; empty for an empty frame or area.
QSizeF containSize(QSizeF frame, QSizeF area);

} // namespace VideoPlayerFormats
