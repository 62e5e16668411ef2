/*
 * Captures one display or window on a thread of its own and hands the frames to a callback. A
 * start makes a session that holds what its thread needs; the thread finds the source, grabs at a
 * fixed pace and reports the first grab as the start's result. The thread, the start timer and the
 * end of the session compete to give that result, and a flag under the session's mutex lets one
 * win. What the thread reports goes to the object's thread through queued calls guarded by a token
 * that dies with the object.
 */
#include "desktop_screen_capture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <thread>

Q_LOGGING_CATEGORY(lcScreen, "vesk.host.call.screen", QtInfoMsg)

namespace {

std::unique_ptr<ScreenSystem> makeSystem(const DesktopScreenCapture::SystemFactory &factory)
{
    return factory ? factory() : makeX11ScreenSystem();
}

} // namespace

struct DesktopScreenCapture::Callbacks {
    std::mutex mutex;
    FrameCallback onFrame;
    StopCallback onStopped;
};

// One start and the stream that follows, owned jointly by the object and its thread.
struct DesktopScreenCapture::Session {
    QString sourceId;
    SystemFactory factory;
    std::shared_ptr<Callbacks> callbacks;
    std::weak_ptr<int> alive;
    QObject *context = nullptr;
    Completion completion;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // The completion has been given (started, failed, timed out or cancelled).
    bool completed = false;
    std::atomic<bool> running{false};

    // Runs fn on the object's thread, unless the object is gone by then.
    template <typename Fn> void post(Fn fn)
    {
        // The token is checked when the queued call runs, not here: the object is destroyed on
        // that same thread, so the token cannot expire between the check and fn.
        QMetaObject::invokeMethod(
            context,
            [alive = alive, fn = std::move(fn)] {
                if (!alive.expired())
                    fn();
            },
            Qt::QueuedConnection);
    }

    bool isStopping()
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Gives the completion once, on the object's thread.
    void finishStart(std::optional<Error> error)
    {
        // The completion is moved out under the lock and called without it, since endSession takes
        // the same mutex. The first caller wins; later ones find completed set and return.
        Completion done;
        {
            std::lock_guard lock(mutex);
            if (completed)
                return;
            completed = true;
            done = std::move(completion);
        }
        if (!done)
            return;
        if (QThread::currentThread() == context->thread())
            done(error);
        else
            post([done, error] { done(error); });
    }

    void run();
};

void DesktopScreenCapture::Session::run()
{
    pthread_setname_np(pthread_self(), "vesk-screen");
    auto system = makeSystem(factory);
    QList<ScreenDisplayInfo> displays;
    QList<ScreenWindowInfo> windows;
    Error error;
    if (!system->query(displays, windows, error))
        return finishStart(error);

    const auto id = DesktopScreenSources::parse(sourceId);
    if (!id)
        return finishStart(Error::of(Error::InvalidSourceId));
    std::unique_ptr<ScreenGrabber> grabber;
    if (id->isDisplay) {
        const auto display = std::find_if(displays.begin(), displays.end(), [&](const ScreenDisplayInfo &d) {
            return d.id == static_cast<uint32_t>(id->number);
        });
        if (display == displays.end())
            return finishStart(Error::of(Error::DisplayNotFound));
        grabber = system->openDisplay(*display);
    } else {
        // Only the low 32 bits of a window id count on either side, so w:4294967301 (2^32 + 5)
        // finds window 5.
        const auto window = std::find_if(windows.begin(), windows.end(), [&](const ScreenWindowInfo &w) {
            return static_cast<uint32_t>(w.id) == static_cast<uint32_t>(id->number);
        });
        if (window == windows.end())
            return finishStart(Error::of(Error::WindowNotFound));
        grabber = system->openWindow(window->id);
    }

    using namespace std::chrono;
    const auto interval = duration_cast<steady_clock::duration>(duration<double>(1.0 / kFramesPerSecond));
    auto next = steady_clock::now();
    const auto frameSize = static_cast<qsizetype>(
        CallVideoFrames::i420Size(CallVideoFrames::kTargetWidth, CallVideoFrames::kTargetHeight));
    // The first pass does not wait, as next is already due, and its grab decides the start. Later
    // passes sleep until next or until endSession wakes them; on a stop the thread returns without
    // a result, since endSession gives the one still owed.
    for (bool first = true;; first = false) {
        {
            std::unique_lock lock(mutex);
            if (wake.wait_until(lock, next, [&] { return stopping; }))
                return;
        }
        // Short delays are caught up, long ones dropped. If a grab due at 0 took 200 ms, next is
        // now about 67 ms, less than ten intervals (333 ms) behind, so the overdue frames follow
        // without a pause. After 500 ms the lag is 433 ms, and the schedule restarts from now
        // instead of sending a burst.
        next += interval;
        if (steady_clock::now() > next + 10 * interval)
            next = steady_clock::now();
        CallVideoFrames::Plane pixels;
        int width = 0, height = 0;
        QByteArray frame(frameSize, Qt::Uninitialized);
        // A null grabber counts as a failed grab, so a source that could not be opened ends as
        // StartFailed on the first pass.
        const bool grabbed = grabber && grabber->grab(pixels, width, height)
            && CallVideoFrames::bgraToI420(pixels, width, height, reinterpret_cast<uint8_t *>(frame.data()));
        if (first) {
            if (!grabbed)
                return finishStart(Error::of(Error::StartFailed));
            {
                // Checked and set under one lock: endSession sets stopping under it too, so
                // running cannot turn true after a stop.
                std::lock_guard lock(mutex);
                if (completed || stopping)
                    return; // timed out or stopped meanwhile
                running = true;
            }
            qCInfo(lcScreen).noquote() << "DesktopScreenCapture: started" << sourceId;
            finishStart(std::nullopt);
        } else if (!grabbed) {
            // The system ended the stream: the source is gone.
            running = false;
            qCWarning(lcScreen).noquote() << "DesktopScreenCapture: stream of" << sourceId << "stopped";
            post([this, callbacks = callbacks] {
                if (isStopping())
                    return; // the call stopped it already
                StopCallback stopped;
                {
                    std::lock_guard lock(callbacks->mutex);
                    stopped = callbacks->onStopped;
                }
                if (stopped)
                    stopped(Error::of(Error::StreamStopped));
            });
            return;
        }
        // Copied so that the callback runs without the mutex and a slow one does not hold up
        // setOnFrame.
        FrameCallback onFrame;
        {
            std::lock_guard lock(callbacks->mutex);
            onFrame = callbacks->onFrame;
        }
        if (onFrame && running && !isStopping())
            onFrame(frame, CallVideoFrames::kTargetWidth, CallVideoFrames::kTargetHeight, 0,
                    QDateTime::currentMSecsSinceEpoch());
    }
}

DesktopScreenCapture::DesktopScreenCapture(SystemFactory factory, int startLimitMs)
    : m_factory(std::move(factory)),
      m_startLimitMs(startLimitMs),
      m_context(std::make_unique<QObject>()),
      m_callbacks(std::make_shared<Callbacks>())
{}

DesktopScreenCapture::~DesktopScreenCapture()
{
    // The thread is joined while the members still exist; only then does the token go, which
    // silences posts still in the queue.
    endSession(true);
    m_alive.reset();
}

// Queries the system on the calling thread, then queues the result to the application object, so a
// QCoreApplication must exist. A failure comes with an empty list, a success with no error.
void DesktopScreenCapture::listSourcesWithCompletion(ListCompletion completion, SystemFactory factory)
{
    if (!completion)
        return;
    QObject *context = QCoreApplication::instance();
    auto post = [context](auto fn) { QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection); };
    auto system = makeSystem(factory);
    if (auto unsupported = system->unsupported()) {
        post([completion, error = *unsupported] { completion({}, error); });
        return;
    }
    QList<ScreenDisplayInfo> displays;
    QList<ScreenWindowInfo> windows;
    Error error;
    if (!system->query(displays, windows, error)) {
        post([completion, error] { completion({}, error); });
        return;
    }
    post([completion, sources = DesktopScreenSources::build(displays, windows)] { completion(sources, {}); });
}

void DesktopScreenCapture::setOnFrame(FrameCallback callback)
{
    std::lock_guard lock(m_callbacks->mutex);
    m_callbacks->onFrame = std::move(callback);
}

void DesktopScreenCapture::setOnStopped(StopCallback callback)
{
    std::lock_guard lock(m_callbacks->mutex);
    m_callbacks->onStopped = std::move(callback);
}

bool DesktopScreenCapture::isRunning() const { return m_session && m_session->running; }

void DesktopScreenCapture::startWithSourceId(const QString &sourceId, Completion completion)
{
    stop();
    // This system only answers the question; the session makes its own on its thread.
    if (auto unsupported = makeSystem(m_factory)->unsupported()) {
        if (completion)
            completion(*unsupported);
        return;
    }
    auto session = std::make_shared<Session>();
    session->sourceId = sourceId;
    session->factory = m_factory;
    session->callbacks = m_callbacks;
    session->alive = m_alive;
    session->context = m_context.get();
    session->completion = std::move(completion);
    m_session = session;
    // The lambda's shared pointer keeps the session alive for a detached thread after the object
    // has let go of it.
    session->thread = std::thread([session] { session->run(); });
    // The weak pointer lets an ended session be freed before the limit passes, and the comparison
    // ignores a timer left over from an earlier start.
    QTimer::singleShot(m_startLimitMs, m_context.get(), [this, weak = std::weak_ptr<Session>(session)] {
        const auto timedOut = weak.lock();
        if (!timedOut || timedOut != m_session)
            return;
        {
            std::lock_guard lock(timedOut->mutex);
            if (timedOut->completed)
                return;
        }
        qCWarning(lcScreen).noquote() << "DesktopScreenCapture: start of" << timedOut->sourceId << "timed out";
        timedOut->finishStart(Error::of(Error::StartFailed));
        endSession(false);
    });
}

void DesktopScreenCapture::stop() { endSession(true); }

void DesktopScreenCapture::endSession(bool wait)
{
    // Taken out of the member first, so a completion that runs below finds the object without this
    // session.
    std::shared_ptr<Session> session = std::move(m_session);
    m_session.reset();
    if (!session)
        return;
    {
        std::lock_guard lock(session->mutex);
        session->stopping = true;
        session->running = false;
    }
    session->wake.notify_all();
    // Joined without holding the session's mutex, which the thread takes in its loop. With wait
    // set, the caller must not be that thread, as it would be inside a frame callback.
    if (session->thread.joinable()) {
        if (wait)
            session->thread.join();
        else
            session->thread.detach();
    }
    // A start still waiting for its first frame ends here.
    session->finishStart(Error::of(Error::StartFailed));
}
