// The scripted call-media library: the C functions the host opens by path, with scripted
// outcomes, a journal of what they were given, and completions and callbacks on a thread of
// its own.
#include "call_media_abi.h"
#include "fake_call_media_control.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

// The library's own thread: completions and callbacks run here, one at a time.
class LibraryThread {
public:
    // m_thread is the last member, so the mutex, the queue and the flag exist before run() touches
    // them.
    LibraryThread() : m_thread([this] { run(); }) {}
    ~LibraryThread()
    {
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so that run() cannot miss it between testing its condition and
            // going to sleep.
            m_closing = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Returns without waiting. Tasks run in the order they were posted, which drain() builds on.
    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }

    // Waits until every task posted so far has run.
    void drain()
    {
        // On the library's own thread the wait would never end, because the marker task could not
        // start before the current task returns. This happens when a callback destroys its
        // instance.
        if (std::this_thread::get_id() == m_thread.get_id())
            return;
        std::promise<void> done;
        // A marker at the end of the queue: once it runs, the tasks posted before it are done.
        post([&done] { done.set_value(); });
        done.get_future().wait();
    }

    // The caller is blocked until the task has run, so the task may refer to the caller's locals.
    // It must not be called on the library thread, where it would wait for itself; unlike drain()
    // it has no check for that.
    void runAndWait(std::function<void()> task)
    {
        std::promise<void> done;
        post([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closing || !m_tasks.empty(); });
                // Awake with an empty queue means closing. Tasks still queued at that point are
                // run first, so the destructor drops none.
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // Run without the mutex, so a task may post further tasks.
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_closing = false;
    std::thread m_thread;
};

// The defaults describe a function without a script: it completes with code 0. status is used by
// Refuse and message by FailWithMessage.
struct Script {
    FakeCallOutcome outcome = FakeCallOutcome::Complete;
    int status = -1;
    std::string message;
};

struct Instance {
    CallMediaSignalingCallback signaling = nullptr;
    void *signalingContext = nullptr;
    CallMediaConnectionCallback connection = nullptr;
    void *connectionContext = nullptr;
    CallMediaFramesCallback frames = nullptr;
    void *framesContext = nullptr;
};

// The completion of a call scripted as Never. The handle is kept so that destroy() can drop the
// calls of its instance.
struct Held {
    uint64_t handle;
    CallMediaCompletion completion;
};

// Has two sides over the same state: tests script outcomes and read the journal through the
// control interface, while the exported C functions journal calls and act on the scripts. m_mutex
// guards the state. Completions and callbacks go through m_thread and run without m_mutex held, so
// they may call back into the library.
class FakeLibrary final : public FakeCallMediaControl {
public:
    void reset() override
    {
        std::lock_guard lock(m_mutex);
        // Instances, held calls, the logger and the next handle are left alone, so handles stay
        // unique across resets.
        m_scripts.clear();
        m_journal.clear();
        m_protocolMin = 65;
        m_protocolMax = 92;
        m_protocolVersions = {"11.0.0", "<null>", "12.0.0"};
    }

    void script(const std::string &function, FakeCallOutcome outcome, int status, const std::string &message) override
    {
        std::lock_guard lock(m_mutex);
        // A script is not used up by a call; it holds until it is replaced or reset() clears it.
        m_scripts[function] = Script{outcome, status, message};
    }

    void setProtocol(int min, int max, const std::vector<std::string> &versions) override
    {
        std::lock_guard lock(m_mutex);
        m_protocolMin = min;
        m_protocolMax = max;
        m_protocolVersions = versions;
    }

    std::vector<FakeCallRecord> journal() const override
    {
        std::lock_guard lock(m_mutex);
        return m_journal;
    }

    std::vector<std::string> controlCalls() const override
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> names;
        for (const FakeCallRecord &record : m_journal) {
            // External frames are left out, so a test can compare the order of the other calls
            // however many frames were sent in between.
            if (record.function != "ntg_send_external_frame")
                names.push_back(record.function);
        }
        return names;
    }

    int liveInstances() const override
    {
        std::lock_guard lock(m_mutex);
        return int(m_instances.size());
    }

    void completeHeld() override
    {
        // The list is swapped out under the lock, so a held call is completed once. complete()
        // only posts, so the completions may still be waiting when this returns.
        std::vector<Held> held;
        {
            std::lock_guard lock(m_mutex);
            held.swap(m_held);
        }
        for (const Held &h : held)
            complete(h.completion, 0, nullptr);
    }

    int heldCount() const override
    {
        std::lock_guard lock(m_mutex);
        return int(m_held.size());
    }

    void sendSignaling(const std::string &bytes) override
    {
        m_thread.runAndWait([&] {
            // Works on a copy of the newest instance. Without one the callback is null and nothing
            // is sent. The pointer to the bytes is good during the callback, as the caller waits
            // for it.
            auto [handle, instance] = current();
            if (instance.signaling)
                instance.signaling(handle, 0, reinterpret_cast<const uint8_t *>(bytes.data()), int32_t(bytes.size()),
                                   instance.signalingContext);
        });
    }

    void sendConnectionState(int32_t state) override
    {
        m_thread.runAndWait([&] {
            auto [handle, instance] = current();
            if (instance.connection)
                instance.connection(handle, 0, CallMediaNetworkInfo{0, state}, instance.connectionContext);
        });
    }

    void sendAudioFrames(const std::vector<std::string> &frames, int32_t mode) override
    {
        // The records point into the caller's strings without copying them, which works because
        // deliverFrames() waits until the callback has returned.
        std::vector<CallMediaFrame> records;
        for (const std::string &frame : frames) {
            records.push_back(CallMediaFrame{1, reinterpret_cast<const uint8_t *>(frame.data()), int32_t(frame.size()),
                                             CallMediaFrameData{0, 0, 0, 0}});
        }
        deliverFrames(mode, kCallMediaMicrophone, records);
    }

    void sendVideoFrame(int width, int height, int rotation) override
    {
        // A grey I420 frame of the size.
        const size_t luma = size_t(width) * size_t(height);
        // Odd sizes round up: 5 by 3 has 15 luma bytes and 3 * 2 = 6 for each chroma plane, 27 in
        // all.
        const size_t chroma = size_t((width + 1) / 2) * size_t((height + 1) / 2);
        std::string pixels(luma + 2 * chroma, char(0x80));
        CallMediaFrame frame{2, reinterpret_cast<const uint8_t *>(pixels.data()), int32_t(pixels.size()),
                             CallMediaFrameData{0, uint16_t(width), uint16_t(height), uint16_t(rotation)}};
        deliverFrames(kCallMediaPlayback, kCallMediaCamera, {frame});
    }

    void sendLog(int32_t level, const char *file, const char *message) override
    {
        m_thread.runAndWait([&] {
            CallMediaLogCallback logger;
            {
                // The logger is copied under the lock and called after it, so it may register
                // another one meanwhile.
                std::lock_guard lock(m_mutex);
                logger = m_logger;
            }
            if (logger)
                logger(CallMediaLogRecord{level, 0, file, 7, message});
        });
    }

    // The library's side.

    void registerLogger(CallMediaLogCallback callback)
    {
        std::lock_guard lock(m_mutex);
        m_logger = callback;
    }

    int getProtocol(CallMediaProtocol *protocol)
    {
        std::lock_guard lock(m_mutex);
        // Journaled before the script is looked at, so a refused call is on record too.
        m_journal.push_back(FakeCallRecord{"ntg_get_protocol"});
        const Script s = scriptFor("ntg_get_protocol");
        if (s.outcome == FakeCallOutcome::Refuse)
            return s.status;
        // The caller gets pointers into the library's own strings, good until the next
        // getProtocol(), setProtocol() or reset(). An entry "<null>" becomes a null pointer but
        // still counts: the default list gives version_count 3 with a gap in the middle.
        m_versionPointers.clear();
        for (size_t i = 0; i < m_protocolVersions.size(); ++i)
            m_versionPointers.push_back(m_protocolVersions[i] == "<null>" ? nullptr : m_protocolVersions[i].c_str());
        protocol->min_layer = m_protocolMin;
        protocol->max_layer = m_protocolMax;
        protocol->versions = const_cast<char **>(m_versionPointers.data());
        protocol->version_count = m_versionPointers.size();
        return 0;
    }

    CallMediaHandle init()
    {
        std::lock_guard lock(m_mutex);
        FakeCallRecord record{"ntg_init"};
        // A refused init creates no instance and leaves the record's handle at its default.
        // Otherwise handles count up from 0x1000, which keeps them apart from the 0 that current()
        // gives when there is no instance.
        if (scriptFor("ntg_init").outcome != FakeCallOutcome::Refuse) {
            record.handle = m_nextHandle++;
            m_instances[record.handle] = Instance{};
        }
        m_journal.push_back(record);
        return record.handle;
    }

    int destroy(CallMediaHandle handle)
    {
        {
            // The lock ends with this block because queued tasks take m_mutex in current(); held
            // across drain(), it would block them and the wait for them.
            std::lock_guard lock(m_mutex);
            FakeCallRecord record{"ntg_destroy"};
            record.handle = handle;
            m_journal.push_back(record);
            m_instances.erase(handle);
            // Calls of a destroyed instance never complete.
            std::erase_if(m_held, [handle](const Held &h) { return h.handle == handle; });
        }
        // Nothing of the instance runs once this returns.
        m_thread.drain();
        // An unknown handle gives 0 as well, since erasing a missing entry does nothing.
        return 0;
    }

    // Shared by the three callback setters. The call is journaled even when the handle is unknown
    // and -1 is returned. Scripts are not consulted here.
    template <typename Setter> int setCallback(const char *name, CallMediaHandle handle, Setter set)
    {
        std::lock_guard lock(m_mutex);
        FakeCallRecord record{name};
        record.handle = handle;
        m_journal.push_back(record);
        auto it = m_instances.find(handle);
        if (it == m_instances.end())
            return -1;
        set(it->second);
        return 0;
    }

    // Journals the call and ends it as scripted.
    int call(FakeCallRecord record, CallMediaCompletion completion)
    {
        Script s;
        {
            std::lock_guard lock(m_mutex);
            s = scriptFor(record.function);
            // Copied out first, because the record is moved into the journal before the handle is
            // needed for a held call.
            const uint64_t handle = record.handle;
            m_journal.push_back(std::move(record));
            // The caller is told that the call was accepted, but its completion waits in m_held
            // until completeHeld() runs it or destroy() drops it.
            if (s.outcome == FakeCallOutcome::Never) {
                m_held.push_back(Held{handle, completion});
                return 0;
            }
        }
        // Refuse answers through the return value and its completion does not run. The other
        // outcomes return 0 and report through the completion, on the library thread.
        switch (s.outcome) {
        case FakeCallOutcome::Refuse:
            return s.status;
        case FakeCallOutcome::FailWithMessage:
            complete(completion, 1, s.message.c_str());
            return 0;
        case FakeCallOutcome::FailWithoutMessage:
            complete(completion, 1, nullptr);
            return 0;
        default:
            complete(completion, 0, nullptr);
            return 0;
        }
    }

private:
    // The caller must hold m_mutex. Gives a copy, so the result stays usable after the lock is
    // released.
    Script scriptFor(const std::string &function) const
    {
        auto it = m_scripts.find(function);
        return it == m_scripts.end() ? Script{} : it->second;
    }

    // Handles grow, so the last map entry is the newest instance. Takes m_mutex itself, so it must
    // not be called with the mutex held.
    std::pair<CallMediaHandle, Instance> current()
    {
        std::lock_guard lock(m_mutex);
        if (m_instances.empty())
            return {0, Instance{}};
        return *m_instances.rbegin();
    }

    void complete(CallMediaCompletion completion, int code, const char *message)
    {
        // The task runs later, when the caller's message may be gone, so it carries its own copy.
        std::string text = message ? std::string(message) : std::string();
        // Keeps a null message apart from an empty one. For null the receiver's error_message is
        // not written.
        const bool withMessage = message != nullptr;
        m_thread.post([completion, code, text, withMessage] {
            *completion.error_code = code;
            // strdup() takes the memory from malloc(), so the receiver has to release it with
            // free().
            if (withMessage)
                *completion.error_message = strdup(text.c_str());
            // Comes last, as it tells the receiver that the code and the message are in place.
            completion.on_done(completion.context);
        });
    }

    void deliverFrames(int32_t mode, int32_t device, const std::vector<CallMediaFrame> &frames)
    {
        m_thread.runAndWait([&] {
            auto [handle, instance] = current();
            if (instance.frames)
                instance.frames(handle, 0, mode, device, frames.data(), frames.size(), instance.framesContext);
        });
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Script> m_scripts;
    std::vector<FakeCallRecord> m_journal;
    std::map<CallMediaHandle, Instance> m_instances;
    std::vector<Held> m_held;
    CallMediaHandle m_nextHandle = 0x1000;
    CallMediaLogCallback m_logger = nullptr;
    int m_protocolMin = 65;
    int m_protocolMax = 92;
    std::vector<std::string> m_protocolVersions{"11.0.0", "<null>", "12.0.0"};
    std::vector<const char *> m_versionPointers;
    // Has to stay the last member: its thread starts after the state it works on and would be
    // joined before that state is destroyed.
    LibraryThread m_thread;
};

FakeLibrary &fake()
{
    // Created at the first use and not deleted, so calls during process exit still find a working
    // library and no thread is joined then.
    static FakeLibrary *library = new FakeLibrary;
    return *library;
}

std::string bytesOf(const uint8_t *data, int32_t length)
{
    // A null pointer or a length of zero or less gives an empty string, so callers can pass on
    // what they were given unchecked.
    return data && length > 0 ? std::string(reinterpret_cast<const char *>(data), size_t(length)) : std::string();
}

FakeCallRecord record(const char *function, CallMediaHandle handle, int64_t call)
{
    FakeCallRecord r{function};
    r.handle = handle;
    r.call = call;
    return r;
}

} // namespace

// C linkage keeps the names unmangled and default visibility keeps them in the symbol table, so
// the host can look them up by name.
#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

// Gives the test the same object the C functions work on, as long as both come from the same
// loaded library.
VESK_EXPORT FakeCallMediaControl *vesk_fake_call_media_control() { return &fake(); }

VESK_EXPORT void ntg_register_logger(CallMediaLogCallback callback) { fake().registerLogger(callback); }
VESK_EXPORT int ntg_get_protocol(CallMediaProtocol *protocol) { return fake().getProtocol(protocol); }
VESK_EXPORT CallMediaHandle ntg_init() { return fake().init(); }
VESK_EXPORT int ntg_destroy(CallMediaHandle handle) { return fake().destroy(handle); }

VESK_EXPORT int ntg_on_signaling_data(CallMediaHandle h, CallMediaSignalingCallback cb, void *context)
{
    return fake().setCallback("ntg_on_signaling_data", h, [&](Instance &i) {
        i.signaling = cb;
        i.signalingContext = context;
    });
}

VESK_EXPORT int ntg_on_connection_change(CallMediaHandle h, CallMediaConnectionCallback cb, void *context)
{
    return fake().setCallback("ntg_on_connection_change", h, [&](Instance &i) {
        i.connection = cb;
        i.connectionContext = context;
    });
}

VESK_EXPORT int ntg_on_frames(CallMediaHandle h, CallMediaFramesCallback cb, void *context)
{
    return fake().setCallback("ntg_on_frames", h, [&](Instance &i) {
        i.frames = cb;
        i.framesContext = context;
    });
}

VESK_EXPORT int ntg_create_p2p(CallMediaHandle h, int64_t call, CallMediaCompletion done)
{
    return fake().call(record("ntg_create_p2p", h, call), done);
}

VESK_EXPORT int ntg_set_stream_sources(CallMediaHandle h, int64_t call, int32_t mode, CallMediaDescription media,
                                       CallMediaCompletion done)
{
    FakeCallRecord r = record("ntg_set_stream_sources", h, call);
    r.mode = mode;
    // Each part is optional; a missing one leaves the record's defaults. Video with a width of 0
    // counts as no video.
    if (media.audio) {
        r.audioRate = int(media.audio->sample_rate);
        r.audioChannels = media.audio->channels;
    }
    if (media.video && media.video->width > 0) {
        r.withVideo = true;
        r.videoWidth = media.video->width;
        r.videoHeight = media.video->height;
        r.videoFps = media.video->fps;
    }
    return fake().call(std::move(r), done);
}

VESK_EXPORT int ntg_skip_exchange(CallMediaHandle h, int64_t call, const uint8_t *key, int32_t keyLength, bool outgoing,
                                  CallMediaCompletion done)
{
    FakeCallRecord r = record("ntg_skip_exchange", h, call);
    r.bytes = bytesOf(key, keyLength);
    // Kept beside the bytes because the two can differ: a null key with a length of 256 gives
    // empty bytes and length 256.
    r.length = size_t(keyLength);
    r.outgoing = outgoing;
    return fake().call(std::move(r), done);
}

VESK_EXPORT int ntg_connect_p2p(CallMediaHandle h, int64_t call, const CallMediaServer *servers, uint64_t serverCount,
                                const char **versions, uint64_t versionCount, bool p2pAllowed, CallMediaCompletion done)
{
    FakeCallRecord r = record("ntg_connect_p2p", h, call);
    r.p2pAllowed = p2pAllowed;
    // Copied field by field, since the record outlives the caller's array. "<null>" stands in for
    // a null pointer, so a test can tell it from an empty string.
    for (uint64_t i = 0; i < serverCount; ++i) {
        const CallMediaServer &s = servers[i];
        FakeCallServer copy;
        copy.id = s.id;
        copy.ipv4 = s.ipv4 ? s.ipv4 : "<null>";
        copy.ipv6 = s.ipv6 ? s.ipv6 : "<null>";
        copy.username = s.username ? s.username : "<null>";
        copy.password = s.password ? s.password : "<null>";
        copy.port = s.port;
        copy.turn = s.turn;
        copy.stun = s.stun;
        copy.tcp = s.tcp;
        // Noted apart from the tag, whose bytes are empty both for a null pointer and for a tag of
        // length 0.
        copy.hasTag = s.peer_tag != nullptr;
        copy.tag = bytesOf(s.peer_tag, s.peer_tag_length);
        r.servers.push_back(copy);
    }
    for (uint64_t i = 0; i < versionCount; ++i)
        r.versions.push_back(versions[i] ? versions[i] : "<null>");
    return fake().call(std::move(r), done);
}

VESK_EXPORT int ntg_mute(CallMediaHandle h, int64_t call, CallMediaCompletion done)
{
    return fake().call(record("ntg_mute", h, call), done);
}

VESK_EXPORT int ntg_unmute(CallMediaHandle h, int64_t call, CallMediaCompletion done)
{
    return fake().call(record("ntg_unmute", h, call), done);
}

VESK_EXPORT int ntg_send_signaling_data(CallMediaHandle h, int64_t call, const uint8_t *data, int32_t length,
                                        CallMediaCompletion done)
{
    FakeCallRecord r = record("ntg_send_signaling_data", h, call);
    r.bytes = bytesOf(data, length);
    r.length = size_t(length);
    return fake().call(std::move(r), done);
}

VESK_EXPORT int ntg_send_external_frame(CallMediaHandle h, int64_t call, int32_t device, const uint8_t *data,
                                        int32_t length, CallMediaFrameData info, CallMediaCompletion done)
{
    FakeCallRecord r = record("ntg_send_external_frame", h, call);
    r.device = device;
    r.length = size_t(length);
    // Larger frames are journaled by length alone to keep the journal small: a 640 by 480 I420
    // frame has 460800 bytes, so its bytes stay empty.
    if (length <= 4096)
        r.bytes = bytesOf(data, length);
    r.captureMs = info.capture_ms;
    return fake().call(std::move(r), done);
}

VESK_EXPORT int ntg_stop(CallMediaHandle h, int64_t call, CallMediaCompletion done)
{
    // Journals and completes like the others, but the instance stays live until ntg_destroy
    // removes it.
    return fake().call(record("ntg_stop", h, call), done);
}
