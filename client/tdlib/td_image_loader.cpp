/*
 * Fetches TDLib files and reports their local path and download progress. Query answers and
 * updateFile updates both end in ingest(), which tells progress listeners, stores finished paths
 * and completes the waiting path() calls. The maps are keyed by slot and file id, so the accounts
 * stay apart. A path() call suspends on a Waiter, which ends with a path, or with nothing on
 * cancel, a stopped download or the time limit. Listening for updates starts with the first call
 * that needs it.
 */
#include "td_image_loader.h"

#include "json_helpers.h"
#include "td_client.h"

#include <QTimer>
#include <algorithm>

namespace {

// Not synchronous, so TDLib answers with the file's current state while the download goes on; the
// end of it arrives as updateFile. Offset and limit 0 ask for the whole file.
QJsonObject downloadRequest(qint64 fileId)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("downloadFile")},
                       {QStringLiteral("file_id"), fileId},
                       {QStringLiteral("priority"), 16},
                       {QStringLiteral("offset"), 0},
                       {QStringLiteral("limit"), 0},
                       {QStringLiteral("synchronous"), false}};
}

QJsonObject getFileRequest(qint64 fileId)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("getFile")}, {QStringLiteral("file_id"), fileId}};
}

// With only_if_pending false, a download that has already started is stopped too.
QJsonObject cancelRequest(qint64 fileId)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("cancelDownloadFile")},
                       {QStringLiteral("file_id"), fileId},
                       {QStringLiteral("only_if_pending"), false}};
}

QJsonObject localOf(const QJsonObject &file)
{
    return TdJson::obj(file, QLatin1StringView("local")).value_or(QJsonObject());
}

bool flag(const QJsonObject &object, const char *key)
{
    return TdJson::boolean(object, QLatin1StringView(key)).value_or(false);
}

QString localPath(const QJsonObject &local)
{
    const QJsonValue value = local.value(QLatin1StringView("path"));
    return value.isString() ? value.toString() : QString();
}

} // namespace

// An expected size below 1 falls back to size. For example, expected 0, size 500, downloaded 200
// and prefix 300 give a total of 500 and a downloaded size of 300, as the count is never below the
// prefix. Once completed, both counts equal the total.
TdFileProgress TdFileProgress::fromFile(const QJsonObject &file)
{
    const QJsonObject local = localOf(file);
    TdFileProgress p;
    p.isDownloadingActive = flag(local, "is_downloading_active");
    p.isDownloadingCompleted = flag(local, "is_downloading_completed");
    const qint64 expected = TdJson::integer(file, QLatin1StringView("expected_size")).value_or(0);
    p.totalSize = expected >= 1 ? expected : TdJson::integer(file, QLatin1StringView("size")).value_or(0);
    const qint64 downloaded = TdJson::integer(local, QLatin1StringView("downloaded_size")).value_or(0);
    const qint64 prefix = TdJson::integer(local, QLatin1StringView("downloaded_prefix_size")).value_or(0);
    p.downloadedSize = p.isDownloadingCompleted ? p.totalSize : std::max(downloaded, prefix);
    p.downloadedPrefixSize = p.isDownloadingCompleted ? p.totalSize : prefix;
    return p;
}

// Completion is tested first, so a finished file of unknown size still gives 1. 100 of 400 gives
// 0.25, while 0 of 400 gives nothing rather than 0. The clamp covers a count that runs past an
// estimated total.
std::optional<double> TdFileProgress::fractionOf(qint64 part) const
{
    if (isDownloadingCompleted)
        return 1.0;
    if (totalSize > 0 && part > 0)
        return std::clamp(static_cast<double>(part) / static_cast<double>(totalSize), 0.0, 1.0);
    return std::nullopt;
}

// One waiting path call.
struct TdFileCenter::Waiter {
    bool done = false;
    std::optional<QString> path;
    std::coroutine_handle<> handle;
    QPointer<QTimer> timer;
    // The object whose event loop resumes the coroutine; if it is gone, the coroutine is not
    // resumed.
    QPointer<QObject> context;

    // The first result wins and later calls do nothing. The coroutine is resumed through the event
    // queue, so its code does not run in the middle of the caller's work on the maps. If nobody
    // awaits yet, handle is null and the stored result is picked up later through await_ready.
    void complete(std::optional<QString> result)
    {
        if (done)
            return;
        done = true;
        path = std::move(result);
        if (timer)
            timer->deleteLater();
        if (handle && context) {
            QMetaObject::invokeMethod(
                context.data(), [h = std::exchange(handle, nullptr)] { h.resume(); }, Qt::QueuedConnection);
        }
    }
};

// Does not suspend when the waiter completed before it was awaited, which happens when a download
// ends while path() still awaits its query.
struct TdFileCenter::WaiterAwaiter {
    std::shared_ptr<Waiter> waiter;
    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->handle = h; }
    std::optional<QString> await_resume() const { return waiter->path; }
};

// Keeps one center per client by looking for it among the client's direct children. The client is
// the parent and so owns it; the reference is good only as long as the client lives.
TdFileCenter &TdFileCenter::of(TdClient &client)
{
    if (auto *center = client.findChild<TdFileCenter *>(QString(), Qt::FindDirectChildrenOnly))
        return *center;
    return *new TdFileCenter(client, &client);
}

TdFileCenter::TdFileCenter(TdClient &client, QObject *parent) : QObject(parent), m_client(client)
{
    qRegisterMetaType<TdFileProgress>();
}

// TDLib file ids hold only within one client, so the slot is part of the key: file 42 of slot 1 is
// "1:42".
QString TdFileCenter::keyFor(int slot, qint64 fileId) const
{
    return QString::number(slot) + u':' + QString::number(fileId);
}

QString TdFileCenter::currentKey(qint64 fileId) const { return keyFor(m_client.activeSlot(), fileId); }

void TdFileCenter::startIfNeeded()
{
    if (m_listening)
        return;
    m_listening = true;
    // An update carries no slot here and is filed under the one active when it arrives.
    m_client.updates().subscribe(this, {"updateFile"}, [this](const QJsonObject &update) {
        if (const auto file = TdJson::obj(update, QLatin1StringView("file")))
            ingest(*file, m_client.activeSlot());
    });
}

// Registers a waiter that ends by itself after m_waitLimit.
std::shared_ptr<TdFileCenter::Waiter> TdFileCenter::addWaiter(const QString &key)
{
    auto waiter = std::make_shared<Waiter>();
    waiter->context = this;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Held weakly, so the timer does not keep a finished waiter alive.
    std::weak_ptr<Waiter> weak = waiter;
    connect(timer, &QTimer::timeout, this, [this, key, weak] {
        const std::shared_ptr<Waiter> w = weak.lock();
        if (!w || w->done)
            return;
        // Leaves the map before completing, so that a later path() call does not take this waiter
        // for a request still out and join it.
        auto it = m_waiters.find(key);
        if (it != m_waiters.end()) {
            it->removeAll(w);
            if (it->isEmpty())
                m_waiters.erase(it);
        }
        w->complete(std::nullopt);
    });
    waiter->timer = timer;
    timer->start(m_waitLimit);
    m_waiters[key].append(waiter);
    return waiter;
}

QCoro::Task<std::optional<QString>> TdFileCenter::waitFor(std::shared_ptr<Waiter> waiter)
{
    WaiterAwaiter awaiter{std::move(waiter)};
    std::optional<QString> result = co_await awaiter;
    co_return result;
}

// The first call for a key sends the download request, and calls made while a waiter is registered
// only join it. The slot is fixed before any suspension, because the active account may change
// before the answer comes.
QCoro::Task<std::optional<QString>> TdFileCenter::path(qint64 fileId)
{
    startIfNeeded();
    // The account the request goes to; its answer is kept under that account.
    const int slot = m_client.activeSlot();
    const QString key = keyFor(slot, fileId);
    if (const auto known = m_paths.constFind(key); known != m_paths.cend())
        co_return *known;
    // Must be read before addWaiter, or this call would count its own waiter and never send the
    // request.
    const bool requested = !m_waiters.value(key).isEmpty();
    if (!requested)
        m_waiters.remove(key);
    // Registered before the query, so that an updateFile arriving during it finds the waiter.
    std::shared_ptr<Waiter> waiter = addWaiter(key);
    if (requested) {
        std::optional<QString> joined = co_await waitFor(waiter);
        co_return joined;
    }
    try {
        const QJsonObject file = co_await m_client.query(downloadRequest(fileId));
        ingest(file, slot);
    } catch (const std::exception &) {
        // An unknown file or a failed download: the waiter ends with nothing.
    }
    // The answer may already describe a finished file, and ingest has then stored its path.
    if (const auto known = m_paths.constFind(key); known != m_paths.cend())
        co_return *known;
    // Still downloading or the query failed: a later update, a cancel or the time limit ends the
    // wait.
    std::optional<QString> later = co_await waitFor(waiter);
    co_return later;
}

// The listener belongs to parent and is dropped from the map when destroyed or once the file is
// finished. This only watches a file; it does not start a download.
TdFileProgressListener *TdFileCenter::progress(qint64 fileId, QObject *parent)
{
    startIfNeeded();
    const QString key = currentKey(fileId);
    auto *listener = new TdFileProgressListener(fileId, parent);
    m_progressListeners[key].append(listener);
    connect(listener, &QObject::destroyed, this, [this, key](QObject *gone) { removeListener(key, gone); });
    // After the caller has connected: the current state.
    QTimer::singleShot(0, this, [this, fileId] { refresh(fileId); });
    return listener;
}

// Asks for the file's state and sends it through ingest, so a file already on disk also reaches
// listeners as finished. On failure they hear nothing.
QCoro::Task<> TdFileCenter::refresh(qint64 fileId)
{
    const int slot = m_client.activeSlot();
    try {
        const QJsonObject file = co_await m_client.query(getFileRequest(fileId));
        ingest(file, slot);
    } catch (const std::exception &) {}
}

void TdFileCenter::removeListener(const QString &key, QObject *listener)
{
    auto it = m_progressListeners.find(key);
    if (it == m_progressListeners.end())
        return;
    // A QPointer is already null by the time destroyed() is emitted, so the null test is what
    // finds the dying listener.
    it->removeIf([listener](const QPointer<TdFileProgressListener> &p) {
        return p.isNull() || static_cast<QObject *>(p.data()) == listener;
    });
    if (it->isEmpty())
        m_progressListeners.erase(it);
}

void TdFileCenter::forgetPath(qint64 fileId) { m_paths.remove(currentKey(fileId)); }

// Answers from memory only, for the active account, and sends no request.
std::optional<QString> TdFileCenter::cachedPath(qint64 fileId) const
{
    if (fileId == 0)
        return std::nullopt;
    const auto it = m_paths.constFind(currentKey(fileId));
    if (it == m_paths.cend())
        return std::nullopt;
    return *it;
}

void TdFileCenter::cancelDownload(qint64 fileId)
{
    if (fileId == 0)
        return;
    startIfNeeded();
    m_client.send(cancelRequest(fileId));
    const QString key = currentKey(fileId);
    // With the mark gone, a late inactive update for this download no longer fails the waiters of
    // a new request for the same file.
    m_activeKeys.remove(key);
    failWaiters(key);
    emitInactiveProgress(key);
}

void TdFileCenter::emitProgress(const QString &key, const TdFileProgress &progress)
{
    const auto it = m_progressListeners.constFind(key);
    if (it == m_progressListeners.cend())
        return;
    // A listener may go away while another one is told.
    const QList<QPointer<TdFileProgressListener>> listeners = *it;
    for (const auto &listener : listeners) {
        if (listener)
            emit listener->progressed(progress);
    }
}

// Sends the default state, whose fractions are empty, so listeners see no download running.
void TdFileCenter::emitInactiveProgress(const QString &key) { emitProgress(key, TdFileProgress{}); }

void TdFileCenter::failWaiters(const QString &key)
{
    // Taken out of the map first, so that the next path() call sends a new request.
    const QList<std::shared_ptr<Waiter>> waiters = m_waiters.take(key);
    for (const auto &waiter : waiters)
        waiter->complete(std::nullopt);
}

// The one entry for file states, from answers and updates alike. A file without an id or a local
// part is ignored.
void TdFileCenter::ingest(const QJsonObject &file, int slot)
{
    const std::optional<qint64> id = TdJson::integer(file, QLatin1StringView("id"));
    const std::optional<QJsonObject> local = TdJson::obj(file, QLatin1StringView("local"));
    if (!id || !local)
        return;
    const QString key = keyFor(slot, *id);
    const QString path = localPath(*local);
    const TdFileProgress progress = TdFileProgress::fromFile(file);
    emitProgress(key, progress);
    if (progress.isDownloadingActive)
        m_activeKeys.insert(key);
    if (progress.isDownloadingCompleted) {
        m_activeKeys.remove(key);
        // Completed but without a path: waiters and listeners stay registered for a later update.
        if (path.isEmpty())
            return;
        // Taking the listeners out makes finished() the last signal they get from here.
        const QList<QPointer<TdFileProgressListener>> listeners = m_progressListeners.take(key);
        for (const auto &listener : listeners) {
            if (listener)
                emit listener->finished();
        }
        m_paths.insert(key, path);
        const QList<std::shared_ptr<Waiter>> waiters = m_waiters.take(key);
        for (const auto &waiter : waiters)
            waiter->complete(path);
        return;
    }
    // Only a download seen active before counts as stopped. A file that is inactive because its
    // download has not begun yet leaves the waiters waiting.
    if (!progress.isDownloadingActive && m_activeKeys.remove(key))
        failWaiters(key);
}
