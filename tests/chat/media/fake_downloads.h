/*
 * Keeps finished paths, outcomes not yet collected and listeners, each by file id. A request for a
 * file with a stored path ends at once; otherwise it sleeps on a signal until an outcome for its
 * id turns up. finish() answers requests and progress() calls listeners, and neither does the
 * other's part, so a test that needs both must call both.
 */
#pragma once

#include "chat/media/file_downloads.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QPointer>

// The file centre as the test drives it: downloads wait until the test finishes or fails
// them, progress goes to every subscriber of the file, and cancels are recorded.
class FakeDownloads : public QObject, public FileDownloads {
    Q_OBJECT
public:
    std::optional<QString> cachedPath(qint64 id) const override
    {
        return id != 0 && paths.contains(id) ? std::optional<QString>(paths.value(id)) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> path(qint64 id) override
    {
        requested << id;
        if (paths.contains(id))
            co_return paths.value(id);
        // The fake may be destroyed during the wait, so members are touched only after this
        // pointer is checked. The signal carries no id, so each wake-up looks for its own outcome
        // and sleeps again if there is none.
        QPointer<FakeDownloads> self(this);
        while (self && !outcomes.contains(id))
            co_await qCoro(this, &FakeDownloads::settled);
        if (!self)
            co_return std::nullopt;
        const std::optional<QString> outcome = outcomes.take(id);
        if (outcome)
            paths.insert(id, *outcome);
        co_return outcome;
    }
    QObject *subscribe(qint64 id, QObject *owner, ProgressHandler handler) override
    {
        auto *subscription = new QObject(owner);
        listeners[id] << Listener{subscription, std::move(handler)};
        return subscription;
    }
    void cancelDownload(qint64 id) override
    {
        cancelled << id;
        finish(id, std::nullopt);
        progress(id, 0, 0, false, false);
    }
    void forgetPath(qint64 id) override
    {
        forgotten << id;
        paths.remove(id);
    }

    void finish(qint64 id, std::optional<QString> path)
    {
        // Stored before the signal, since woken requests look here. With no request waiting, it is
        // kept for the next one.
        outcomes.insert(id, path);
        emit settled();
    }
    void progress(qint64 id, qint64 done, qint64 total, bool active, bool completed)
    {
        TdFileProgress p;
        p.downloadedSize = done;
        p.totalSize = total;
        p.isDownloadingActive = active;
        p.isDownloadingCompleted = completed;
        // value() returns a copy, so a handler may subscribe during the loop. Listeners whose
        // subscription object is gone are skipped.
        for (const Listener &l : listeners.value(id)) {
            if (l.owner)
                l.handler(p);
        }
    }

    QHash<qint64, QString> paths;
    QHash<qint64, std::optional<QString>> outcomes;
    QList<qint64> requested;
    QList<qint64> cancelled;
    QList<qint64> forgotten;

signals:
    void settled();

private:
    struct Listener {
        QPointer<QObject> owner;
        ProgressHandler handler;
    };
    QHash<qint64, QList<Listener>> listeners;
};
