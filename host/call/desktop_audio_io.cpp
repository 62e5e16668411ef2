/*
 * Moves audio between a duplex sound backend and the call through two rings of 16-bit mono
 * samples. The backend pushes microphone samples into the capture ring; the tick takes 480 at a
 * time, passes them through the echo canceller and hands them to the callback. Remote audio goes
 * to the canceller as the far signal and into the playback ring, which the backend drains. Each
 * ring has its own mutex, and the backend's calls only try to take it, so they don't wait for the
 * other side.
 */
#include "desktop_audio_io.h"

#include "pulse_audio_duplex_backend.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcAudioIO, "vesk.host.call.audio", QtInfoMsg)

namespace {

constexpr std::size_t kRing = DesktopAudioIO::kRingSamples;

// Samples waiting in a ring; adding kRing first keeps the unsigned difference from going below
// zero. With write 10 and read 95990 it gives 20. Equal positions mean empty, so a ring holds at
// most kRing - 1 samples.
std::size_t fillOf(std::size_t write, std::size_t read) { return (write + kRing - read) % kRing; }

// True for the first five counts and then for each 500th, which at one frame per 10 ms is about
// one log every 5 seconds.
bool logDue(int64_t count) { return count < 5 || count % 500 == 0; }

// n must be above 0, since the sum is divided by it.
double rmsOf(const int16_t *s, std::size_t n)
{
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(n));
}

} // namespace

DesktopAudioIO::DesktopAudioIO(Environment environment)
    : m_env(std::move(environment)),
      m_capRing(kRing, 0),
      m_playRing(kRing, 0),
      m_aec(std::make_unique<DesktopWebRtcAec>(48000))
{
    if (!m_env.backend)
        m_env.backend = [] { return std::make_unique<PulseAudioDuplexBackend>(); };
    if (!m_env.tick)
        m_env.tick = makeThreadAudioTick;
    if (!m_env.wallClockMs)
        m_env.wallClockMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_aec->setPlayPrebufferMs(60);
}

DesktopAudioIO::~DesktopAudioIO() { stop(); }

void DesktopAudioIO::requestMicrophoneAccess(const std::function<void(bool)> &completion)
{
    if (completion)
        completion(true);
}

bool DesktopAudioIO::startWithSampleRate(uint32_t sampleRate, uint8_t)
{
    stop();
    m_sampleRate = sampleRate ? sampleRate : 48000;
    m_loggedCapture = 0;
    m_nextCaptureTsMs = 0;
    m_backend = m_env.backend();
    if (!m_backend) {
        qCWarning(lcAudioIO) << "DesktopAudioIO: no sound backend";
        return false;
    }
    // The device runs before the backend starts calling, so its first buffers count.
    m_running = true;
    if (!m_backend->start(m_sampleRate, this)) {
        qCWarning(lcAudioIO).noquote() << "DesktopAudioIO:" << m_backend->name() << "duplex failed to start";
        stop();
        return false;
    }
    m_tick = m_env.tick();
    m_tick->start([this] { emitDueFrames(); });
    qCInfo(lcAudioIO).noquote() << QStringLiteral("DesktopAudioIO: %1 duplex started %2 Hz float->i16 mono (frame=%3 "
                                                  "bytes, AEC=WebRTC legacy)")
                                       .arg(m_backend->name())
                                       .arg(m_sampleRate)
                                       .arg(kFrameSamples * 2);
    return true;
}

// m_running falls first, so that calls from the backend do nothing or give silence. Tick and
// backend end before the rings are emptied, so that old samples don't reach the next start. It
// also works with nothing running, as the start and the destructor call it unconditionally.
void DesktopAudioIO::stop()
{
    m_running = false;
    if (m_tick) {
        m_tick->stop();
        m_tick.reset();
    }
    if (m_backend) {
        m_backend->stop();
        m_backend.reset();
    }
    {
        std::lock_guard lock(m_capMutex);
        m_capWrite = 0;
        m_capRead = 0;
    }
    {
        std::lock_guard lock(m_playMutex);
        m_playWrite = 0;
        m_playRead = 0;
    }
    m_playPrimed = false;
    m_nextCaptureTsMs = 0;
    m_aec->reset();
}

void DesktopAudioIO::setSpeakerphoneOn(bool on)
{
    if (!m_backend || !m_running)
        return;
    m_backend->setSpeakerphone(on);
}

QString DesktopAudioIO::backendName() const { return m_backend ? m_backend->name() : QString(); }

void DesktopAudioIO::setOnCapturePcm(CaptureCallback callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_onCapturePcm = std::move(callback);
}

// The two halves scale differently because int16_t reaches -32768 but only 32767: -1.0 gives
// -32768, 1.0 gives 32767, and 1.5 is clamped to 1.0 first.
int16_t DesktopAudioIO::floatToSample(float value)
{
    const float v = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(v < 0 ? v * 32768.0f : v * 32767.0f);
}

// Keeps the first channel of each interleaved frame and drops frames beyond kMaxFrames. Muting
// writes zeros instead of skipping, so capture frames keep coming at their usual pace.
void DesktopAudioIO::renderCapture(const float *samples, std::size_t frames, int channels)
{
    if (!samples || frames == 0 || !m_running)
        return;
    const std::size_t n = std::min(frames, kMaxFrames);
    const std::size_t ch = static_cast<std::size_t>(std::max(channels, 1));
    const bool muted = m_muted.load();
    int16_t converted[kMaxFrames];
    for (std::size_t i = 0; i < n; ++i)
        converted[i] = muted ? 0 : floatToSample(samples[i * ch]);
    pushCaptureSamples(converted, n);
}

void DesktopAudioIO::pushCaptureSamples(const int16_t *samples, std::size_t count)
{
    if (!samples || count == 0)
        return;
    // If the tick holds the lock, the block is dropped rather than making the sound backend wait.
    std::unique_lock lock(m_capMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    std::size_t write = m_capWrite.load(), read = m_capRead.load();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = (write + 1) % kRing;
        // A full ring gives up its oldest sample: read moves on before write would meet it, which
        // would look like an empty ring.
        if (next == read)
            read = (read + 1) % kRing;
        m_capRing[write] = samples[i];
        write = next;
    }
    m_capRead = read;
    m_capWrite = write;
}

// Read without the lock, so only an estimate while samples move; popCaptureFrame checks again
// under it.
std::size_t DesktopAudioIO::capAvailable() const { return fillOf(m_capWrite.load(), m_capRead.load()); }

bool DesktopAudioIO::popCaptureFrame(int16_t *frame)
{
    std::lock_guard lock(m_capMutex);
    std::size_t read = m_capRead.load();
    if (fillOf(m_capWrite.load(), read) < kFrameSamples)
        return false;
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
        frame[i] = m_capRing[read];
        read = (read + 1) % kRing;
    }
    m_capRead = read;
    return true;
}

void DesktopAudioIO::emitDueFrames()
{
    // Copied so that the callback runs without the mutex held and may itself call setOnCapturePcm.
    CaptureCallback callback;
    {
        std::lock_guard lock(m_callbackMutex);
        callback = m_onCapturePcm;
    }
    if (!m_running || !callback)
        return;
    int16_t frame[kFrameSamples];
    int dropped = 0;
    // Keeps the delay bounded by discarding whole old frames until at most 2400 samples (50 ms at
    // 48 kHz) wait. From 3000 it goes to 2520, then 2040: two frames dropped. They skip the echo
    // canceller and take no timestamp.
    while (capAvailable() > kCaptureBacklogSamples) {
        if (!popCaptureFrame(frame))
            break;
        ++dropped;
    }
    if (dropped > 0 && logDue(m_loggedCapture))
        qCInfo(lcAudioIO) << "DesktopAudioIO: dropped" << dropped << "late capture frame(s)";
    if (!popCaptureFrame(frame))
        return;
    const double rmsPre = rmsOf(frame, kFrameSamples);
    const double rmsPost = m_aec->process(frame, kFrameSamples);
    if (logDue(m_loggedCapture))
        qCDebug(lcAudioIO).noquote() << QStringLiteral(
                                            "DesktopAudioIO: AEC rms_pre=%1 rms_post=%2 erle=%3dB delay=%4ms qNow=%5")
                                            .arg(rmsPre, 0, 'f', 1)
                                            .arg(rmsPost, 0, 'f', 1)
                                            .arg(m_aec->lastErleDb(), 0, 'f', 1)
                                            .arg(m_aec->streamDelayMs())
                                            .arg(m_aec->lastFarRms(), 0, 'f', 0);
    // The wall clock is read for the first frame only; later ones add 10 ms each, so jitter of the
    // tick doesn't show: 1000, 1010, 1020. A stop sets it back to 0.
    if (m_nextCaptureTsMs == 0)
        m_nextCaptureTsMs = m_env.wallClockMs();
    const int64_t ts = m_nextCaptureTsMs;
    m_nextCaptureTsMs += 10;
    QByteArray pcm(reinterpret_cast<const char *>(frame), static_cast<qsizetype>(kFrameSamples * 2));
    if (logDue(m_loggedCapture)) {
        int peak = 0;
        for (int16_t s : frame)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        qCDebug(lcAudioIO).noquote() << QStringLiteral(
                                            "DesktopAudioIO: capture frame #%1 rms=%2 peak=%3 muted=%4 ts=%5")
                                            .arg(m_loggedCapture)
                                            .arg(rmsOf(frame, kFrameSamples), 0, 'f', 1)
                                            .arg(peak)
                                            .arg(m_muted.load() ? 1 : 0)
                                            .arg(ts);
    }
    ++m_loggedCapture;
    callback(pcm, ts);
}

void DesktopAudioIO::enqueuePlaybackPcm(const char *bytes, int length)
{
    enqueuePlaybackPcm(bytes, length, length / 2 == 960 ? 2 : 1);
}

void DesktopAudioIO::enqueuePlaybackPcm(const char *bytes, int length, int channels)
{
    if (!bytes || length < 1 || !m_running || (channels != 1 && channels != 2))
        return;
    // Whole samples only: an odd last byte is left out, and in stereo so is a last sample without
    // its partner.
    const std::size_t samples = static_cast<std::size_t>(length) / 2;
    if (samples == 0)
        return;
    // The bytes may sit at any address; samples are read with memcpy.
    if (channels == 2) {
        const std::size_t frames = samples / 2;
        int16_t mono[kMaxFrames];
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t n = std::min(frames - done, kMaxFrames);
            for (std::size_t k = 0; k < n; ++k) {
                int16_t pair[2];
                std::memcpy(pair, bytes + (done + k) * 4, 4);
                // Summed in 32 bits, as 30000 + 30000 doesn't fit 16; the halved 30000 does.
                mono[k] = static_cast<int16_t>((static_cast<int32_t>(pair[0]) + pair[1]) / 2);
            }
            // The canceller gets the very samples that are queued for playing, in the same order,
            // to recognise their echo in the microphone.
            m_aec->pushFarQueued(mono, n);
            pushPlaySamples(mono, n);
            done += n;
        }
        return;
    }
    int16_t block[kMaxFrames];
    std::size_t done = 0;
    while (done < samples) {
        const std::size_t n = std::min(samples - done, kMaxFrames);
        std::memcpy(block, bytes + done * 2, n * 2);
        m_aec->pushFarQueued(block, n);
        pushPlaySamples(block, n);
        done += n;
    }
}

void DesktopAudioIO::pushPlaySamples(const int16_t *samples, std::size_t count)
{
    if (!samples || count == 0)
        return;
    std::lock_guard lock(m_playMutex);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = (m_playWrite + 1) % kRing;
        if (next == m_playRead)
            m_playRead = (m_playRead + 1) % kRing;
        m_playRing[m_playWrite] = samples[i];
        m_playWrite = next;
    }
    // Opens playback once the cushion is full; popPlaySamples closes it again when the ring runs
    // dry.
    if (!m_playPrimed && fillOf(m_playWrite, m_playRead) >= kPlayPrebufferSamples)
        m_playPrimed = true;
}

std::size_t DesktopAudioIO::playAvailable() const
{
    std::lock_guard lock(m_playMutex);
    return fillOf(m_playWrite, m_playRead);
}

// Fills out completely in each case. On running dry it pads with zeros and clears m_playPrimed, so
// sound resumes only after a new cushion of 2880 samples instead of stuttering on each small
// block. Asked for 480 with 100 left, it gives 100 samples and 380 zeros.
void DesktopAudioIO::popPlaySamples(int16_t *out, std::size_t count)
{
    std::unique_lock lock(m_playMutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_playPrimed) {
        std::fill(out, out + count, int16_t(0));
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (m_playPrimed && m_playRead != m_playWrite) {
            out[i] = m_playRing[m_playRead];
            m_playRead = (m_playRead + 1) % kRing;
        } else {
            out[i] = 0;
            m_playPrimed = false;
        }
    }
}

// Given a buffer, it writes all of it: calls while stopped and frames beyond kMaxFrames get
// silence, so the backend doesn't play whatever the memory held before.
void DesktopAudioIO::renderPlayback(float *samples, std::size_t frames, int channels)
{
    if (!samples || frames == 0)
        return;
    const std::size_t ch = static_cast<std::size_t>(std::max(channels, 1));
    if (!m_running) {
        std::fill(samples, samples + frames * ch, 0.0f);
        return;
    }
    const std::size_t n = std::min(frames, kMaxFrames);
    int16_t popped[kMaxFrames];
    popPlaySamples(popped, n);
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by 32768 keeps the result from -1.0 to just below 1.0: 16384 gives 0.5.
        const float v = static_cast<float>(popped[i]) * (1.0f / 32768.0f);
        for (std::size_t c = 0; c < ch; ++c)
            samples[i * ch + c] = v;
    }
    std::fill(samples + n * ch, samples + frames * ch, 0.0f);
}
