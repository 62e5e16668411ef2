#pragma once

// A test clip made with ffmpeg for the video benchmarks: H.264 in MP4 with its index first,
// so that it can play while it streams.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

// size "1280x720", seconds long; extra: more ffmpeg output options (a bit rate). Nothing when
// ffmpeg is missing or fails.
inline std::optional<QByteArray> makeClip(const QString &path, const QString &size, int seconds,
                                          const QStringList &extra = {}, const QString &filter = QString())
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return std::nullopt;
    QStringList args{"-hide_banner", "-loglevel",
                     "error",        "-y",
                     "-f",           "lavfi",
                     "-i",           QStringLiteral("testsrc=size=%1:rate=30:duration=%2").arg(size).arg(seconds)};
    if (!filter.isEmpty())
        args << "-vf" << filter;
    args << "-c:v"
         << "libx264"
         << "-pix_fmt"
         << "yuv420p"
         << "-preset"
         << "veryfast"
         << "-g"
         << "30";
    args << extra << "-movflags"
         << "+faststart" << path;
    QProcess make;
    make.start(ffmpeg, args);
    make.waitForFinished(600000);
    QFile clip(path);
    if (make.exitCode() != 0 || !clip.open(QIODevice::ReadOnly))
        return std::nullopt;
    return clip.readAll();
}
