#pragma once

#include "call_media_abi.h"
#include "call_media_context.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

class CallMediaRouter;

// One call's life in the call-media library: the protocol query, the start from the app's
// configuration, the stop, and the library's callbacks. Every method but the callbacks runs on
// the worker queue; the failing ones throw std::runtime_error with the text the app is told.
class CallSession {
public:
    CallSession(CallMediaContext &context, CallMediaRouter &router);
    ~CallSession();

    // {"min", "max", "versions"}; no call needs to exist.
    QVariantMap protocol();
    void start(const QVariantMap &config);
    // Ends the call if any: screen sharing, camera and microphone, then the library instance,
    // each even when an earlier step fails.
    void stop();
    // Re-declares the capture side with or without the camera video slot; nothing without a call.
    void setCaptureSourcesVideo(bool withVideo);
    // Nothing without a call.
    void setMuted(bool muted);
    void receiveSignaling(const QByteArray &data);

    // Frame sends with the instance taken when the frame arrived; dropped when that instance is
    // gone. The microphone's waits for the library (and throws), video's does not.
    void sendMicrophoneFrame(const CallInstance &taken, const QByteArray &pcm, int64_t captureMs);
    void sendVideoFrame(const CallInstance &taken, const QByteArray &i420, int64_t captureMs);

    // The text of a library log record as the host logs it, or none when it is filtered out.
    static std::optional<QString> logLine(const CallMediaLogRecord &record);
    // The state text of a connection state.
    static QString stateText(int32_t state);

private:
    static void onSignaling(CallMediaHandle, int64_t, const uint8_t *data, int32_t length, void *context);
    static void onConnection(CallMediaHandle, int64_t, CallMediaNetworkInfo info, void *context);
    static void onFrames(CallMediaHandle, int64_t, int32_t mode, int32_t device, const CallMediaFrame *frames,
                         uint64_t count, void *context);
    static void onLog(CallMediaLogRecord record);

    CallMediaContext &m_context;
    CallMediaRouter &m_router;
};
