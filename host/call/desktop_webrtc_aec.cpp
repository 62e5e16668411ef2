/*
 * Removes the far end's echo from near-end frames with the WebRTC audio-processing module. Audio
 * queued for playback is fed to the module's reverse stream in whole 10 ms frames, and each
 * near-end frame goes through the forward stream with the current delay hint. The queue and the
 * module are used under one mutex, while the diagnostic figures are atomics. If the module could
 * not be made, pushes do nothing and process leaves the samples alone and answers 0.
 */
#include "desktop_webrtc_aec.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <QLoggingCategory>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcAec, "vesk.host.call.aec", QtInfoMsg)

namespace {

// Summed in double: two samples of -32768 already give 2147483648, one more than a 32-bit int
// holds.
double sumSquares(const int16_t *s, std::size_t n)
{
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return sum;
}

// Copies into the frame's fixed array, so count must not exceed kMaxDataSizeSamples; the
// constructor drops the module for a rate whose 10 ms would.
void fillFrame(webrtc::AudioFrame &frame, const int16_t *samples, std::size_t count, uint32_t rate)
{
    frame.sample_rate_hz_ = static_cast<int>(rate);
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = count;
    std::memcpy(frame.data_, samples, count * sizeof(int16_t));
}

} // namespace

// A frame is 10 ms: 480 samples at 48000 Hz, 441 at 44100 Hz.
DesktopWebRtcAec::DesktopWebRtcAec(uint32_t sampleRate)
    : m_sampleRate(sampleRate ? sampleRate : 48000),
      m_frameSamples(m_sampleRate / 100)
{
    // Echo canceller (the full one, not the mobile one) and high-pass filter on; noise
    // suppression, gain control and the rest stay off. The extended filter and the delay
    // estimate of its own make the canceller follow a delay that the hint misses.
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    config.Set<webrtc::ExperimentalNs>(new webrtc::ExperimentalNs(false));
    m_apm.reset(webrtc::AudioProcessing::Create(config));
    if (m_frameSamples > webrtc::AudioFrame::kMaxDataSizeSamples)
        m_apm.reset();
    if (!m_apm) {
        qCWarning(lcAec) << "DesktopWebRtcAec: the audio-processing module could not be made";
        return;
    }
    const int rate = static_cast<int>(m_sampleRate);
    // Input, output, reverse input and reverse output: with one rate throughout, a processed frame
    // keeps its length.
    const webrtc::ProcessingConfig streams = {{webrtc::StreamConfig(rate, 1), webrtc::StreamConfig(rate, 1),
                                               webrtc::StreamConfig(rate, 1), webrtc::StreamConfig(rate, 1)}};
    // The codes are or-ed, so one failure makes status non-zero, but the logged value may mix
    // several codes.
    int status = m_apm->Initialize(streams);
    status |= m_apm->high_pass_filter()->Enable(true);
    status |= m_apm->echo_cancellation()->enable_drift_compensation(false);
    status |= m_apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
    status |= m_apm->echo_cancellation()->Enable(true);
    status |= m_apm->echo_control_mobile()->Enable(false);
    status |= m_apm->noise_suppression()->Enable(false);
    status |= m_apm->gain_control()->Enable(false);
    status |= m_apm->level_estimator()->Enable(false);
    status |= m_apm->voice_detection()->Enable(false);
    if (status != 0)
        qCWarning(lcAec) << "DesktopWebRtcAec: configuration failed:" << status;
    m_farQueue.reserve(4 * m_frameSamples);
}

DesktopWebRtcAec::~DesktopWebRtcAec() = default;

void DesktopWebRtcAec::setPlayPrebufferMs(int ms)
{
    const auto value = static_cast<uint32_t>(std::max(ms, 0));
    std::lock_guard lock(m_mutex);
    m_playPrebufferMs = value;
    // A cushion of 60 ms gives a hint of 160 ms, which process passes on with its next frame.
    m_streamDelayMs = kBaseDelayMs + value;
}

void DesktopWebRtcAec::pushFarQueued(const int16_t *samples, std::size_t count)
{
    if (!samples || count == 0 || !m_apm)
        return;
    std::lock_guard lock(m_mutex);
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float s = static_cast<float>(samples[i]) / 32768.0f;
        sum += static_cast<double>(s * s);
    }
    m_farQueue.insert(m_farQueue.end(), samples, samples + count);
    m_lastFarRms = static_cast<float>(std::sqrt(sum / static_cast<double>(count)) * 32768.0);
    drainFarFramesLocked();
}

// The caller holds m_mutex. With frames of 480, a queue of 1100 feeds two and keeps 140 for the
// next push. The fed samples go in one erase at the end, so the rest is moved once and not per
// frame.
void DesktopWebRtcAec::drainFarFramesLocked()
{
    std::size_t offset = 0;
    webrtc::AudioFrame frame;
    while (m_farQueue.size() - offset >= m_frameSamples) {
        fillFrame(frame, m_farQueue.data() + offset, m_frameSamples, m_sampleRate);
        m_apm->ProcessReverseStream(&frame);
        offset += m_frameSamples;
        ++m_farFramesFed;
    }
    if (offset)
        m_farQueue.erase(m_farQueue.begin(), m_farQueue.begin() + static_cast<std::ptrdiff_t>(offset));
}

double DesktopWebRtcAec::process(int16_t *samples, std::size_t count)
{
    if (!samples || count == 0 || !m_apm)
        return 0.0;
    const double pre = sumSquares(samples, count) / static_cast<double>(count);
    if (count != m_frameSamples)
        return std::sqrt(pre);
    webrtc::AudioFrame frame;
    fillFrame(frame, samples, count, m_sampleRate);
    int status;
    {
        std::lock_guard lock(m_mutex);
        drainFarFramesLocked();
        // The module wants the delay set anew before each ProcessStream while the echo canceller
        // is on.
        m_apm->set_stream_delay_ms(static_cast<int>(m_streamDelayMs.load()));
        status = m_apm->ProcessStream(&frame);
    }
    // The caller's samples are still untouched here, so a failed frame passes through as it came.
    if (status != 0 || frame.samples_per_channel_ != count) {
        m_lastErleDb = 0.0;
        return std::sqrt(pre);
    }
    std::memcpy(samples, frame.data_, count * sizeof(int16_t));
    const double post = sumSquares(samples, count) / static_cast<double>(count);
    // The drop in level in dB: an rms going from 1000 to 100 gives 20. Silence before or after
    // gives 0, since the quotient or its logarithm would not be finite.
    m_lastErleDb = (pre > 0 && post > 0) ? 20.0 * std::log10(std::sqrt(pre) / std::sqrt(post)) : 0.0;
    return std::sqrt(post);
}

void DesktopWebRtcAec::reset()
{
    std::lock_guard lock(m_mutex);
    // Without arguments, Initialize clears the module's state but keeps the formats and settings
    // made in the constructor.
    if (m_apm)
        m_apm->Initialize();
    m_farQueue.clear();
    m_lastErleDb = 0.0;
    m_lastFarRms = 0.0f;
}

std::size_t DesktopWebRtcAec::farQueued() const
{
    std::lock_guard lock(m_mutex);
    return m_farQueue.size();
}
