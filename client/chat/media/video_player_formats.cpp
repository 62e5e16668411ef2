/*
 * Turns the player's raw numbers into short texts, and its width and state into layout choices.
 * The functions keep no state between calls, so their order does not matter. Negative times, empty
 * sizes and rates of zero or less give a plain result rather than an error.
 */
#include "video_player_formats.h"

#include <algorithm>
#include <cmath>

namespace VideoPlayerFormats {

// Negative input counts as 0. For 3787000 ms the total is 3787 s: 1 hour, 63 - 60 = 3 minutes and
// 3787 - 3780 = 7 seconds.
QString time(qint64 ms)
{
    const qint64 totalSeconds = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = totalSeconds / 60 - 60 * hours;
    const qint64 seconds = totalSeconds - 60 * (totalSeconds / 60);
    const QString minutesSeconds
        = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
}

QString speed(double speed)
{
    if (speed == std::floor(speed))
        return QStringLiteral("%1x").arg(qint64(speed));
    // Fifteen significant digits hide binary rounding noise, and the 'g' format drops trailing
    // zeros.
    return QString::number(speed, 'g', 15) + QLatin1Char('x');
}

QString bytes(qint64 count)
{
    if (count < 1)
        return QStringLiteral("0 B");
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    double value = double(count);
    int divisions = 0;
    // Stops at GB, the last entry of units, so larger counts stay in GB: 5 * 1024 GB reads "5120
    // GB".
    while (value >= 1024 && divisions < 3) {
        value /= 1024;
        ++divisions;
    }
    // One decimal only below 10 and above plain bytes: 1536 becomes "1.5 KB", 10240 "10 KB".
    const QString number
        = value >= 10 || divisions == 0 ? QString::number(qint64(std::round(value))) : QString::number(value, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1StringView(units[divisions]);
}

QString rate(double bytesPerSecond)
{
    // Written as a negation so that NaN also ends here and never reaches llround.
    if (!(bytesPerSecond > 0))
        return QStringLiteral("0 KB");
    return bytes(qint64(std::llround(bytesPerSecond)));
}

double loadedFraction(const std::optional<TdFileProgress> &progress, qint64 bufferedEndMs, qint64 positionMs,
                      qint64 durationMs)
{
    if (progress && progress->isDownloadingCompleted)
        return 1.0;
    double best = 0;
    if (progress) {
        // The prefix fraction wins over the overall one when it is known; with neither, the
        // download counts as 0.
        const std::optional<double> prefix = progress->prefixFraction();
        best = prefix ? *prefix : progress->fraction().value_or(0.0);
        best = std::clamp(best, 0.0, 1.0);
    }
    // An unknown duration would divide by zero. With a prefix of 0.1, a buffer to 30 s and
    // position 12 s of 120 s, the result is 0.25.
    if (durationMs > 0) {
        if (bufferedEndMs > 0)
            best = std::max(best, std::clamp(double(bufferedEndMs) / double(durationMs), 0.0, 1.0));
        best = std::max(best, std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0));
    }
    return best;
}

// At width 300 with mode changes, the split bar gets mode, position, scrubber and speed, while the
// picture-in-picture bar gets position, scrubber, mute, speed and fullscreen.
QStringList compactBar(double width, bool pictureInPicture, bool hasModeChange, bool systemPipSupported)
{
    if (width < 220)
        return {QStringLiteral("scrubber")};
    QStringList items;
    if (!pictureInPicture && hasModeChange)
        items << QStringLiteral("mode");
    if (!pictureInPicture && systemPipSupported && width >= 360)
        items << QStringLiteral("systemPip");
    items << QStringLiteral("position") << QStringLiteral("scrubber");
    if (pictureInPicture)
        items << QStringLiteral("mute");
    else if (width >= 320)
        items << QStringLiteral("volume");
    if (width >= 280)
        items << QStringLiteral("speed");
    if (pictureInPicture && hasModeChange)
        items << QStringLiteral("fullscreen");
    return items;
}

bool usesCompactChrome(bool fullscreen, bool embedded, QSizeF window)
{
    return embedded || (fullscreen && std::min(window.width(), window.height()) < 600);
}

QSizeF containSize(QSizeF frame, QSizeF area)
{
    if (frame.width() <= 0 || frame.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return {};
    // The tighter side decides: 1920x1080 in 400x400 scales by 400/1920 and gives 400x225.
    const double factor = std::min(area.width() / frame.width(), area.height() / frame.height());
    return frame * factor;
}

} // namespace VideoPlayerFormats
