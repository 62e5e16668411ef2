/*
 * Frames from the device callbacks leave through the session, and remote frames land in a texture
 * or the speaker. Device work is posted to the main thread with a weak pointer, so a task that
 * runs after the router is gone does nothing beyond answering a waiting caller. The context holds
 * what the paths share: the current instance, where handle 0 means no call, the audio device, and
 * the video, sharing and camera side flags. setSession() must come before a verb or captured frame
 * that goes through the session.
 */
#include "call_media_router.h"

#include "call_media_bridge.h"
#include "call_session.h"

#include "platform/private_temp_folder.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <chrono>
#include <cmath>
#include <future>

Q_DECLARE_LOGGING_CATEGORY(lcCallMedia)

namespace {

// 10 ms of 48 kHz mono signed 16-bit audio.
constexpr size_t kMicrophoneFrameBytes = 960;

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

CallMediaRouter::CallMediaRouter(CallMediaContext &context) : m_context(context), m_clock(&monotonicSeconds) {}

CallMediaRouter::~CallMediaRouter() = default;

// Audio.

QString CallMediaRouter::startAudio()
{
    // The promise and the flag are shared with the posted task, so an answer that comes after the
    // timeout below still has somewhere to go. The flag lets only the first answer through; a
    // second set_value would throw.
    auto result = std::make_shared<std::promise<QString>>();
    std::future<QString> started = result->get_future();
    auto once = std::make_shared<std::once_flag>();
    auto done = [result, once](QString error) { std::call_once(*once, [&] { result->set_value(std::move(error)); }); };
    m_context.postMain([weak = weak_from_this(), done] {
        if (auto self = weak.lock())
            self->startAudioOnMain(done);
        else
            done(QStringLiteral("microphone could not start"));
    });
    // Waiting here holds up the calling thread, which must not be the main one: the work it waits
    // for runs there.
    if (started.wait_for(CallMediaBridge::timeout()) != std::future_status::ready) {
        qCCritical(lcCallMedia) << "the microphone did not start in time";
        return QStringLiteral("microphone could not start");
    }
    return started.get();
}

// An empty answer stands for success, also when nothing had to be started. Access may be granted
// much later, so the state is checked again in the callback, and the router is held only weakly
// until then.
void CallMediaRouter::startAudioOnMain(std::function<void(QString)> done)
{
    if (m_context.audio())
        return done({});
    m_context.devices().requestMicrophoneAccess([weak = weak_from_this(), done](bool granted) {
        auto self = weak.lock();
        if (!self)
            return done(QStringLiteral("microphone could not start"));
        if (!granted) {
            qCWarning(lcCallMedia) << "microphone access denied: the peer cannot hear the user";
            return done(QStringLiteral("microphone access denied"));
        }
        // A device that appeared meanwhile, or a call that ended meanwhile, leaves nothing to do.
        if (self->m_context.audio() || self->m_context.instance().handle == 0)
            return done({});
        std::shared_ptr<CallAudioDevice> device = self->m_context.devices().createAudioDevice();
        if (!device) {
            qCWarning(lcCallMedia) << "no audio device for the call";
            return done(QStringLiteral("microphone could not start"));
        }
        // The capture callback owns the queue and the busy flag, so each device has its own pair.
        // A detached queue lets the device be released without waiting for a send that is still
        // under way.
        auto queue = std::make_shared<CallMediaQueue>("dev.vesk.app.audio_send", CallMediaQueue::OnDestroy::Detach);
        auto busy = std::make_shared<std::atomic<bool>>(false);
        device->setOnCapturePcm([weak, queue, busy](const uint8_t *data, size_t length, int64_t captureMs) {
            if (auto router = weak.lock())
                router->onMicrophoneFrame(queue, busy, data, length, captureMs);
        });
        if (!device->start(48000, 1)) {
            qCWarning(lcCallMedia) << "the call's audio device failed to start";
            return done(QStringLiteral("microphone could not start"));
        }
        // The call may also have ended while the device was starting. stopAudio() finds only a
        // device that was given to the context, so one left without a call is stopped here.
        if (self->m_context.instance().handle != 0)
            self->m_context.swapAudio(device);
        else
            device->stop();
        done({});
    });
}

void CallMediaRouter::stopAudio()
{
    m_context.postMain([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            if (std::shared_ptr<CallAudioDevice> device = self->m_context.swapAudio(nullptr))
                device->stop();
        }
    });
}

// Runs in the capture callback and does not wait for the library: it copies the frame and leaves
// the send to the queue. The instance is taken now and travels with the frame, which ties it to
// the call in which it was recorded.
void CallMediaRouter::onMicrophoneFrame(const std::shared_ptr<CallMediaQueue> &queue,
                                        const std::shared_ptr<std::atomic<bool>> &busy, const uint8_t *data,
                                        size_t length, int64_t captureMs)
{
    const CallInstance taken = m_context.instance();
    if (taken.handle == 0)
        return;
    if (length != kMicrophoneFrameBytes) {
        if (m_counters.wrongSize++ % 100 == 0)
            qCWarning(lcCallMedia) << "unexpected microphone frame size" << length << "(want 960)";
        return;
    }
    bool idle = false;
    // At most one frame is queued or being sent. New ones are dropped meanwhile, which keeps the
    // delay from growing: if a send takes 35 ms, the frames arriving 10, 20 and 30 ms into it are
    // lost and the one at 40 ms goes out.
    if (!busy->compare_exchange_strong(idle, true)) {
        const long long total = ++m_counters.busyDrops;
        if ((total - 1) % 100 == 0)
            qCWarning(lcCallMedia) << "microphone frame dropped (send busy), total" << total;
        return;
    }
    QByteArray pcm(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
    queue->post([weak = weak_from_this(), busy, taken, pcm, captureMs] {
        if (auto self = weak.lock()) {
            try {
                self->m_session->sendMicrophoneFrame(taken, pcm, captureMs);
            } catch (const std::exception &e) {
                if (self->m_counters.sendFailures++ % 100 == 0)
                    qCWarning(lcCallMedia) << "microphone send failed:" << e.what();
            }
            // The flag is cleared after a failed send too, or each later frame of this device
            // would be dropped as busy.
            busy->store(false);
            const long long before = self->m_counters.sent++;
            if (before % 500 == 0)
                qCDebug(lcCallMedia) << "microphone frame" << before + 1 << "sent," << pcm.size() << "bytes at"
                                     << captureMs;
        } else {
            busy->store(false);
        }
    });
}

// The device switches before the library, so it has its new state even if the library's call then
// throws.
void CallMediaRouter::setMuted(bool muted)
{
    m_context.withAudio([muted](CallAudioDevice &device) { device.setMuted(muted); });
    m_session->setMuted(muted);
}

void CallMediaRouter::setSpeaker(bool on)
{
    m_context.withAudio([on](CallAudioDevice &device) { device.setSpeakerphoneOn(on); });
}

void CallMediaRouter::playRemoteAudio(const CallMediaFrame *frames, uint64_t count)
{
    // The shared pointer keeps the device alive through the loop even if stopAudio() swaps it out
    // meanwhile.
    const std::shared_ptr<CallAudioDevice> device = m_context.audio();
    if (!device)
        return;
    for (uint64_t i = 0; i < count; ++i) {
        const CallMediaFrame &frame = frames[i];
        if (!frame.data || frame.length < 1)
            continue;
        const long long before = m_counters.playback++;
        if (before < 5 || (before + 1) % 500 == 0)
            qCDebug(lcCallMedia) << "playback pcm" << frame.length << "bytes, rms"
                                 << rms(frame.data, static_cast<size_t>(frame.length));
        device->enqueuePlayback(frame.data, static_cast<size_t>(frame.length));
    }
}

// Samples are read low byte first: bytes 0x00 0x80 give 0x8000, which is -32768. An odd last byte
// is left out. For the samples 3 and -4 the result is the root of (9 + 16) / 2, about 3.54.
double CallMediaRouter::rms(const uint8_t *data, size_t length)
{
    const size_t samples = length / 2;
    if (samples < 1)
        return 0.0;
    double sum = 0;
    for (size_t i = 0; i < samples; ++i) {
        const auto sample = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
        sum += double(sample) * sample;
    }
    return std::sqrt(sum / double(samples));
}

// Video.

void CallMediaRouter::startCameraCapture()
{
    m_context.postMain([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        // The camera is created once and kept; stopCameraCapture() only stops it. Its callback
        // holds the router weakly, because the router owns the camera and a strong reference would
        // keep both alive for good.
        if (!self->m_camera) {
            self->m_camera = self->m_context.devices().createCamera();
            if (!self->m_camera) {
                qCWarning(lcCallMedia) << "no camera for the call";
                return;
            }
            self->m_camera->setOnFrame(
                [weak](const uint8_t *data, size_t length, int width, int height, int, int64_t captureMs) {
                    if (auto router = weak.lock())
                        router->onCameraFrame(data, length, width, height, captureMs);
                });
        }
        self->m_camera->startFront(self->m_context.useFront);
    });
}

void CallMediaRouter::stopCameraCapture()
{
    m_context.postMain([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->m_camera)
            self->m_camera->stop();
    });
}

void CallMediaRouter::switchCamera()
{
    if (m_context.screenSharing)
        return;
    // The flag flips at once, even with no camera yet, so the next startCameraCapture() opens the
    // side last chosen.
    m_context.useFront = !m_context.useFront;
    m_context.postMain([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->m_camera)
            self->m_camera->switchCamera();
    });
}

// Turning on declares the video slot before the camera starts, so its frames have a place to go.
// Turning off clears the flag first, which makes previewAndSend() stop sending at once unless a
// screen is shared. Without a call only the flags and the camera change.
void CallMediaRouter::setVideoEnabled(bool enabled)
{
    const bool call = m_context.instance().handle != 0;
    if (!enabled) {
        m_context.videoEnabled = false;
        // A shared screen keeps its video slot.
        if (call)
            m_session->setCaptureSourcesVideo(m_context.screenSharing);
        stopCameraCapture();
        return;
    }
    // The dispatcher has ended any screen share already.
    m_context.videoEnabled = true;
    m_context.screenSharing = false;
    if (call)
        m_session->setCaptureSourcesVideo(true);
    startCameraCapture();
}

// The work goes from the worker to the main thread, on to the capture's start callback, and back
// to the worker, which sets the sharing flag and answers. The camera stops first because the
// screen takes over its video slot.
void CallMediaRouter::startScreenShare(const QString &sourceId, CallReply reply)
{
    if (m_context.instance().handle == 0)
        return reply(CallAnswer::error(QStringLiteral("call not started")));
    stopCameraCapture();
    m_context.videoEnabled = false;
    m_session->setCaptureSourcesVideo(true);
    m_context.postMain([weak = weak_from_this(), sourceId, reply] {
        auto self = weak.lock();
        if (!self)
            return reply(CallAnswer::error(QStringLiteral("call not started")));
        if (!self->m_screen) {
            self->m_screen = self->m_context.devices().createScreenCapture();
            if (!self->m_screen)
                return reply(CallAnswer::error(QStringLiteral("screen capture is not available")));
            self->m_screen->setOnFrame(
                [weak](const uint8_t *data, size_t length, int width, int height, int, int64_t captureMs) {
                    if (auto router = weak.lock())
                        router->onScreenFrame(data, length, width, height, captureMs);
                });
            self->m_screen->setOnStopped([weak](QString error) {
                if (auto router = weak.lock())
                    router->m_context.postWorker([weak, error] {
                        if (auto self = weak.lock())
                            self->leaveScreenShare(error);
                    });
            });
        }
        self->m_screen->start(sourceId, [weak, reply](QString error) {
            auto router = weak.lock();
            if (!router)
                return reply(CallAnswer::error(QStringLiteral("call not started")));
            router->m_context.postWorker([weak, reply, error] {
                auto self = weak.lock();
                if (!self)
                    return reply(CallAnswer::error(QStringLiteral("call not started")));
                if (error.isEmpty()) {
                    self->m_context.screenSharing = true;
                    return reply(CallAnswer::ok());
                }
                self->m_context.screenSharing = false;
                // The slot declared before the start is taken back. A failure here is only logged,
                // so the app still gets the reason why the capture did not start.
                try {
                    self->m_session->setCaptureSourcesVideo(false);
                } catch (const std::exception &e) {
                    qCWarning(lcCallMedia) << "taking the video slot back after a failed share failed:" << e.what();
                }
                reply(CallAnswer::error(error));
            });
        });
    });
}

void CallMediaRouter::stopScreenShare()
{
    // With the flag cleared first, frames still coming from the capture are dropped, and a stop
    // that the capture reports finds nothing left to do in leaveScreenShare().
    m_context.screenSharing = false;
    m_context.runOnMain([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->m_screen)
            self->m_screen->stop();
    });
    if (m_context.instance().handle != 0 && !m_context.videoEnabled)
        m_session->setCaptureSourcesVideo(false);
}

void CallMediaRouter::leaveScreenShare(const QString &error)
{
    // The exchange lets one caller through: a share already ended by stopScreenShare() sends no
    // event, nor does a second report.
    if (!m_context.screenSharing.exchange(false))
        return;
    qCWarning(lcCallMedia).noquote() << "screen sharing ended by the system:" << error;
    if (m_context.instance().handle != 0 && !m_context.videoEnabled) {
        try {
            m_session->setCaptureSourcesVideo(false);
        } catch (const std::exception &e) {
            qCWarning(lcCallMedia) << "taking the video slot back after the share ended failed:" << e.what();
        }
    }
    m_context.emitEvent(
        {{QStringLiteral("type"), QStringLiteral("screenShareStopped")}, {QStringLiteral("message"), error}});
}

// The preview is updated with or without a call; sending needs an instance and the camera or
// screen flag. The result tells onCameraFrame() whether the frame was handed to the session and
// counts toward the send rate.
bool CallMediaRouter::previewAndSend(const uint8_t *data, size_t length, int width, int height, int64_t captureMs)
{
    if (const std::shared_ptr<CallTextureSink> preview = m_context.texture(true)) {
        if (preview->update(data, length, width, height, 0))
            m_context.emitVideoSize(QStringLiteral("local"), *preview);
    }
    const CallInstance taken = m_context.instance();
    if (taken.handle == 0 || !(m_context.videoEnabled || m_context.screenSharing))
        return false;
    m_session->sendVideoFrame(taken, QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length)),
                              captureMs);
    return true;
}

QString CallMediaRouter::configuredFirstFrameFolder()
{
    if (qgetenv("VESK_CALL_MEDIA_DUMP_FRAME") != "1")
        return {};
    static PrivateTempFolder folder(QStringLiteral("call-media"));
    return folder.directory();
}

// The flag is set before the write, so a failed write is not tried again. Permissions are narrowed
// while the file is still empty, and QSaveFile gives it its final name only at commit(), so a
// partial file does not appear under that name. A 1280 by 720 frame becomes
// vesk_out_frame_1280x720.i420.
void CallMediaRouter::dumpFirstFrame(const uint8_t *data, size_t length, int width, int height)
{
    if (m_dumpFolder.isEmpty() || m_firstFrameDumped.exchange(true))
        return;
    const QString path = m_dumpFolder + QStringLiteral("/vesk_out_frame_%1x%2.i420").arg(width).arg(height);
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(reinterpret_cast<const char *>(data), qint64(length)) == qint64(length) && file.commit();
    qCInfo(lcCallMedia).noquote() << "first outgoing frame written to" << path << "ok" << ok << "(" << length
                                  << "bytes)";
}

void CallMediaRouter::onCameraFrame(const uint8_t *data, size_t length, int width, int height, int64_t captureMs)
{
    dumpFirstFrame(data, length, width, height);
    if (previewAndSend(data, length, width, height, captureMs))
        countCameraSend(width, height, captureMs);
}

void CallMediaRouter::onScreenFrame(const uint8_t *data, size_t length, int width, int height, int64_t captureMs)
{
    // Frames that come before the capture's start is confirmed are neither shown nor sent.
    if (m_context.screenSharing)
        previewAndSend(data, length, width, height, captureMs);
}

// Measures the rate over windows of at least two seconds. At a steady 10 frames a second the first
// window counts its opening frame too: 21 frames over 2.0 s give 10.5 and a warning. The frame
// that closes a window starts the next but is not counted in it, so that one has 20 frames and
// gives 10.0.
void CallMediaRouter::countCameraSend(int width, int height, int64_t captureMs)
{
    const double now = m_clock();
    if (m_windowStart == 0)
        m_windowStart = now;
    ++m_windowFrames;
    const long long total = ++m_counters.cameraSent;
    const double elapsed = now - m_windowStart;
    if (elapsed >= 2.0) {
        const double rate = double(m_windowFrames) / elapsed;
        if (rate < 15.0)
            qCWarning(lcCallMedia).noquote()
                << QStringLiteral("low camera send rate %1 fps (want at least 15)").arg(rate, 0, 'f', 1);
        m_windowStart = now;
        m_windowFrames = 0;
    }
    if (total % 300 == 0)
        qCDebug(lcCallMedia) << "camera frame" << total << "sent," << width << "x" << height << "at" << captureMs;
}

void CallMediaRouter::showRemoteVideo(const CallMediaFrame *frames, uint64_t count)
{
    // Reads the first frame, so count must be at least 1, which CallSession::onFrames() makes sure
    // of. The flag is not set again, so this is logged once in the router's life, not once a call.
    if (m_firstRemoteFrame.exchange(false))
        qCInfo(lcCallMedia) << "first remote camera frame" << frames[0].info.width << "x" << frames[0].info.height;
    const std::shared_ptr<CallTextureSink> texture = m_context.texture(false);
    if (!texture)
        return;
    for (uint64_t i = 0; i < count; ++i) {
        const CallMediaFrame &frame = frames[i];
        if (!frame.data || frame.length < 1)
            continue;
        if (texture->update(frame.data, static_cast<size_t>(frame.length), frame.info.width, frame.info.height,
                            frame.info.rotation))
            m_context.emitVideoSize(QStringLiteral("remote"), *texture);
    }
}
