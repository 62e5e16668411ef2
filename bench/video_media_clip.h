#pragma once

// What the video benchmarks share: a test clip made with ffmpeg (H.264 in MP4 with its index
// first, so that it can play while it streams), and a file centre that downloads nothing.
#include "chat/media/file_downloads.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <functional>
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

// Runs the event loop until the condition holds or the limit passes, checking it ten times a
// second. Unlike a wait that spins, it leaves the UI thread asleep between events, so that
// what a benchmark measures there is the app's own work.
inline bool waitIdly(const std::function<bool()> &condition, int limitMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    check.start(100);
    loop.exec();
    return condition();
}

class NoDownloads : public QObject, public FileDownloads {
public:
    std::optional<QString> cachedPath(qint64) const override { return std::nullopt; }
    QCoro::Task<std::optional<QString>> path(qint64) override { co_return std::nullopt; }
    QObject *subscribe(qint64, QObject *owner, ProgressHandler) override { return new QObject(owner); }
    void cancelDownload(qint64) override {}
    void forgetPath(qint64) override {}
};
