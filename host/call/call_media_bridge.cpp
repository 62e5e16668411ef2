#include "call_media_bridge.h"

#include <QLoggingCategory>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcCallMedia)

namespace {

// One call in flight. References: the library's (until its completion or the instance's
// end) and, for a blocking call, the waiter's (until it has read the result or given up).
struct PendingCall {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    bool abandoned = false;
    bool async = false;
    int refs = 1;
    int errorCode = 0;
    char *errorMessage = nullptr;
};

std::atomic<int> g_live{0};
std::atomic<long long> g_asyncFailures{0};
std::atomic<long long> g_timeoutMs{CallMediaBridge::kDefaultTimeout.count()};

// The calls whose completion has not come yet, by the instance they belong to. A completion
// looks its context up here before touching it, so one that comes after its instance was
// abandoned touches nothing.
std::mutex g_pendingMutex;
std::unordered_map<PendingCall *, CallMediaHandle> g_pending;

PendingCall *newCall(CallMediaHandle instance, bool async)
{
    auto *call = new PendingCall;
    call->async = async;
    call->refs = async ? 1 : 2;
    ++g_live;
    std::lock_guard lock(g_pendingMutex);
    g_pending.emplace(call, instance);
    return call;
}

void release(PendingCall *call)
{
    bool last = false;
    {
        std::lock_guard lock(call->mutex);
        last = --call->refs == 0;
    }
    if (!last)
        return;
    std::free(call->errorMessage);
    delete call;
    --g_live;
}

// Takes the call out of the pending table; false when it is not there (abandoned already,
// or refused at once).
bool takePending(PendingCall *call)
{
    std::lock_guard lock(g_pendingMutex);
    return g_pending.erase(call) == 1;
}

void finishAsync(PendingCall *call)
{
    if (call->errorMessage) {
        const long long before = g_asyncFailures++;
        if (before % 500 == 0)
            qCWarning(lcCallMedia).noquote() << "async send failed:" << QString::fromUtf8(call->errorMessage);
    }
}

void onDone(void *context)
{
    auto *call = static_cast<PendingCall *>(context);
    if (!takePending(call))
        return;
    if (call->async) {
        finishAsync(call);
    } else {
        std::lock_guard lock(call->mutex);
        call->done = true;
        call->wake.notify_one();
    }
    release(call);
}

CallMediaCompletion descriptorFor(PendingCall *call)
{
    return CallMediaCompletion{call, &call->errorCode, &call->errorMessage, &onDone};
}

} // namespace

namespace CallMediaBridge {

void setTimeout(std::chrono::milliseconds limit) { g_timeoutMs = limit.count(); }

std::chrono::milliseconds timeout() { return std::chrono::milliseconds(g_timeoutMs.load()); }

bool runSync(CallMediaHandle instance, const char *what, const CallMediaOperation &operation)
{
    PendingCall *call = newCall(instance, false);
    const int status = operation(descriptorFor(call));
    if (status != 0) {
        // Refused: no completion comes; the library's reference goes now.
        if (takePending(call))
            release(call);
        release(call);
        if (status == kNotSent)
            return false;
        throw std::runtime_error("ntgcalls call failed: " + std::to_string(status));
    }
    std::unique_lock lock(call->mutex);
    const auto limit = timeout();
    if (!call->wake.wait_for(lock, limit, [call] { return call->done; })) {
        lock.unlock();
        qCCritical(lcCallMedia).noquote()
            << "the call-media library did not complete" << what << "within" << limit.count() << "ms";
        release(call);
        throw std::runtime_error("ntgcalls call timed out");
    }
    const bool abandoned = call->abandoned;
    const int code = call->errorCode;
    const std::string message = call->errorMessage ? std::string(call->errorMessage) : std::string();
    lock.unlock();
    release(call);
    if (abandoned)
        throw std::runtime_error("ntgcalls call abandoned");
    if (code != 0)
        throw std::runtime_error(message.empty() ? std::string("ntgcalls error") : message);
    return true;
}

void runAsync(CallMediaHandle instance, const CallMediaOperation &operation)
{
    PendingCall *call = newCall(instance, true);
    if (operation(descriptorFor(call)) != 0 && takePending(call))
        release(call);
}

void abandon(CallMediaHandle instance)
{
    std::vector<PendingCall *> lost;
    {
        std::lock_guard lock(g_pendingMutex);
        for (auto it = g_pending.begin(); it != g_pending.end();) {
            if (it->second == instance) {
                lost.push_back(it->first);
                it = g_pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (!lost.empty())
        qCWarning(lcCallMedia) << lost.size() << "call-media completions never came; their contexts are freed";
    for (PendingCall *call : lost) {
        {
            std::lock_guard lock(call->mutex);
            call->abandoned = true;
            call->done = true;
            call->wake.notify_one();
        }
        release(call);
    }
}

int liveContexts() { return g_live.load(); }

} // namespace CallMediaBridge
