/*
 * Runs a call's capture and playback as two mono float streams on a PulseAudio server. The
 * library's own thread calls back with captured samples or asks for samples to play, and both go
 * through the sink given to start. That thread holds the loop lock while it runs callbacks, so the
 * methods here take the same lock before they touch the context or a stream. start waits for the
 * context and then for each stream, woken by the state callbacks; stop takes down whatever start
 * got as far as making.
 */
#include "pulse_audio_duplex_backend.h"

#include <pulse/pulseaudio.h>
#include <pulse/thread-mainloop.h>

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPulse, "vesk.host.call.pulse", QtInfoMsg)

namespace {

constexpr std::size_t kBytesPerFrame = sizeof(float);

// Holds the library's loop lock for one scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

// A sink on the machine's own speaker: an internal form factor, or a speaker port.
bool isBuiltInSpeaker(const pa_sink_info *info)
{
    // A sink with another form factor, or none, is judged by its active port, with a name such as
    // analog-output-speaker.
    const char *formFactor = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
    if (formFactor && (qstrcmp(formFactor, "internal") == 0 || qstrcmp(formFactor, "speaker") == 0))
        return true;
    return info->active_port && QByteArray(info->active_port->name).contains("speaker");
}

} // namespace

PulseAudioDuplexBackend::PulseAudioDuplexBackend(QString sinkName, QString sourceName)
    : m_sinkName(std::move(sinkName)),
      m_sourceName(std::move(sourceName))
{}

PulseAudioDuplexBackend::~PulseAudioDuplexBackend() { stop(); }

// Wakes waitContextReady, which reads the new state itself; the 0 lets this thread go on without
// waiting for it.
void PulseAudioDuplexBackend::onContextState(pa_context *, void *self)
{
    pa_threaded_mainloop_signal(static_cast<PulseAudioDuplexBackend *>(self)->m_loop, 0);
}

void PulseAudioDuplexBackend::onStreamState(pa_stream *, void *self)
{
    pa_threaded_mainloop_signal(static_cast<PulseAudioDuplexBackend *>(self)->m_loop, 0);
}

// Hands on what is readable in pieces of at most kMaxFrames. Without a sink the data is still
// dropped, so the record buffer does not fill up.
void PulseAudioDuplexBackend::onRead(pa_stream *stream, std::size_t, void *self)
{
    auto *backend = static_cast<PulseAudioDuplexBackend *>(self);
    AudioDuplexSink *sink = backend->m_sink.load();
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // Null data with a length is a hole in the recording: there is nothing to hand on, but it
        // must still be dropped to get past it. An empty buffer, with zero bytes, must not be
        // dropped and has returned above.
        if (data && sink) {
            const auto *samples = static_cast<const float *>(data);
            std::size_t frames = bytes / kBytesPerFrame;
            while (frames > 0) {
                const std::size_t n = std::min(frames, AudioDuplexSink::kMaxFrames);
                sink->renderCapture(samples, n, 1);
                samples += n;
                frames -= n;
            }
        }
        pa_stream_drop(stream);
    }
}

// Fills the request in blocks of at most kMaxFrames; 10 ms at 48000 Hz is 1920 bytes, or 480
// frames. Without a sink it writes silence, so the stream stays fed.
void PulseAudioDuplexBackend::onWrite(pa_stream *stream, std::size_t bytes, void *self)
{
    auto *backend = static_cast<PulseAudioDuplexBackend *>(self);
    AudioDuplexSink *sink = backend->m_sink.load();
    while (bytes >= kBytesPerFrame) {
        void *data = nullptr;
        std::size_t size = bytes;
        // size goes in as the wish and comes out as what the library's buffer holds, which may
        // differ; the cap below keeps the write within the request.
        if (pa_stream_begin_write(stream, &data, &size) < 0 || !data || size < kBytesPerFrame)
            return;
        size = std::min(size, bytes);
        std::size_t frames = std::min(size / kBytesPerFrame, AudioDuplexSink::kMaxFrames);
        auto *samples = static_cast<float *>(data);
        if (sink)
            sink->renderPlayback(samples, frames, 1);
        else
            std::fill(samples, samples + frames, 0.0f);
        if (pa_stream_write(stream, data, frames * kBytesPerFrame, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= frames * kBytesPerFrame;
    }
}

// The caller holds the loop lock. The wait releases it while asleep, which lets the library's
// thread run, and takes it back before returning. A signal says only that something changed, so
// the state is read again each time; a failed or terminated context gives false.
bool PulseAudioDuplexBackend::waitContextReady()
{
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(m_loop);
    }
}

// Works like waitContextReady; a signal meant for the context or the other stream just costs
// another turn.
bool PulseAudioDuplexBackend::waitStreamReady(pa_stream *stream)
{
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(m_loop);
    }
}

// Answers true once both streams are ready. After a failure under the lock, what was made stays
// until the next stop, start or destruction: stop frees the loop, which the lock's destructor
// still has to unlock.
bool PulseAudioDuplexBackend::start(uint32_t sampleRate, AudioDuplexSink *sink)
{
    stop();
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        qCWarning(lcPulse) << "DesktopAudioIO: PulseAudio main loop failed to start";
        stop();
        return false;
    }
    LoopLock lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Vesk call");
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &PulseAudioDuplexBackend::onContextState, this);
    // With PA_CONTEXT_NOAUTOSPAWN a missing server is a failure; the library does not launch one.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || !waitContextReady()) {
        qCWarning(lcPulse) << "DesktopAudioIO: no sound server:" << pa_strerror(pa_context_errno(m_context));
        return false;
    }
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, sampleRate, 1};
    // 10 ms capture fragments; 40 ms of playback target latency with 10 ms requests.
    const uint32_t tenMs = static_cast<uint32_t>(pa_usec_to_bytes(10000, &format));
    // The fields are maxlength, tlength, prebuf, minreq and fragsize; -1 leaves one to the server.
    const pa_buffer_attr recordAttr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                    static_cast<uint32_t>(-1), tenMs};
    // At 48000 Hz the target is 4 × 1920 = 7680 bytes. A prebuf of 0 turns prebuffering off, so
    // playback does not wait for a fill level.
    const pa_buffer_attr playAttr{static_cast<uint32_t>(-1), 4 * tenMs, 0, tenMs, static_cast<uint32_t>(-1)};
    // Set before the streams connect, as their callbacks can run during the waits below.
    m_sink = sink;
    m_record = pa_stream_new(m_context, "call capture", &format, nullptr);
    m_playback = pa_stream_new(m_context, "call playback", &format, nullptr);
    if (!m_record || !m_playback)
        return false;
    pa_stream_set_state_callback(m_record, &PulseAudioDuplexBackend::onStreamState, this);
    pa_stream_set_state_callback(m_playback, &PulseAudioDuplexBackend::onStreamState, this);
    pa_stream_set_read_callback(m_record, &PulseAudioDuplexBackend::onRead, this);
    pa_stream_set_write_callback(m_playback, &PulseAudioDuplexBackend::onWrite, this);
    // Kept in variables because the connect calls get pointers into them; an empty name becomes
    // null, which selects the default device.
    const QByteArray source = m_sourceName.toUtf8(), sinkName = m_sinkName.toUtf8();
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(m_record, source.isEmpty() ? nullptr : source.constData(), &recordAttr, flags) < 0
        || !waitStreamReady(m_record)) {
        qCWarning(lcPulse) << "DesktopAudioIO: capture stream failed:" << pa_strerror(pa_context_errno(m_context));
        return false;
    }
    if (pa_stream_connect_playback(m_playback, sinkName.isEmpty() ? nullptr : sinkName.constData(), &playAttr, flags,
                                   nullptr, nullptr)
            < 0
        || !waitStreamReady(m_playback)) {
        qCWarning(lcPulse) << "DesktopAudioIO: playback stream failed:" << pa_strerror(pa_context_errno(m_context));
        return false;
    }
    return true;
}

void PulseAudioDuplexBackend::stop()
{
    // Cleared first, so later callbacks find no sink. One already under way ends before the lock
    // below is granted, so the sink is no longer used once stop returns.
    m_sink = nullptr;
    if (!m_loop)
        return;
    {
        LoopLock lock(m_loop);
        for (pa_stream **stream : {&m_record, &m_playback}) {
            if (!*stream)
                continue;
            // Callbacks go before the disconnect, whose state change could otherwise call back
            // into this object.
            pa_stream_set_read_callback(*stream, nullptr, nullptr);
            pa_stream_set_write_callback(*stream, nullptr, nullptr);
            pa_stream_set_state_callback(*stream, nullptr, nullptr);
            pa_stream_disconnect(*stream);
            pa_stream_unref(*stream);
            *stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    // Called without the lock: it waits for the library's thread to end, and that thread may need
    // the lock to get there. For the same reason stop must not run inside a callback.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

// Moves the playback stream to the first built-in speaker, or to the default sink when on is false
// or no such speaker is found. It sends the request and returns; the log line tells what was asked
// for, not that the move worked.
void PulseAudioDuplexBackend::setSpeakerphone(bool on)
{
    if (!m_loop)
        return;
    LoopLock lock(m_loop);
    if (!m_context || !m_playback)
        return;
    const uint32_t streamIndex = pa_stream_get_index(m_playback);
    // The device list is walked on the library's thread; the move follows in its last call.
    struct Request {
        pa_context *context;
        uint32_t stream;
        bool on;
        uint32_t chosen = PA_INVALID_INDEX;
    };
    // On the heap because the list arrives after this method has let go of the lock; the list's
    // last call frees it.
    auto *request = new Request{m_context, streamIndex, on};
    pa_operation *op = pa_context_get_sink_info_list(
        m_context,
        [](pa_context *context, const pa_sink_info *info, int eol, void *data) {
            auto *req = static_cast<Request *>(data);
            // eol is 0 for each sink and non-zero at the end or on an error; either way the move
            // goes ahead with what was found so far.
            if (eol == 0 && info) {
                if (req->on && req->chosen == PA_INVALID_INDEX && isBuiltInSpeaker(info))
                    req->chosen = info->index;
                return;
            }
            pa_operation *move = nullptr;
            if (req->chosen != PA_INVALID_INDEX)
                move = pa_context_move_sink_input_by_index(context, req->stream, req->chosen, nullptr, nullptr);
            else
                move = pa_context_move_sink_input_by_name(context, req->stream, "@DEFAULT_SINK@", nullptr, nullptr);
            qCInfo(lcPulse) << "DesktopAudioIO: speaker=" << req->on << "output sink="
                            << (req->chosen == PA_INVALID_INDEX ? QStringLiteral("default")
                                                                : QString::number(req->chosen));
            if (move)
                pa_operation_unref(move);
            delete req;
        },
        request);
    // Without an operation the callback does not come, so the request is freed here.
    if (op)
        pa_operation_unref(op);
    else
        delete request;
}

QString PulseAudioDuplexBackend::playbackSinkName() const
{
    if (!m_loop)
        return {};
    LoopLock lock(m_loop);
    // The name belongs to the stream, so it is copied while the lock is held.
    const char *name = m_playback ? pa_stream_get_device_name(m_playback) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}
