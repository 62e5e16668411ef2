#pragma once

#include "platform/channel_registry.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// One microphone recording into a file.
class VoiceCapture {
public:
    virtual ~VoiceCapture() = default;
    // Starts recording into the file; an error description when it cannot.
    virtual QCoro::Task<std::optional<QString>> start(QString path) = 0;
    // Ends the recording once the file is complete.
    virtual QCoro::Task<> stop() = 0;
    virtual bool isRecording() const = 0;
};

// "vesk/voice_recorder": records voice notes for the composer into files that the app
// names; answers "isSupported", "prepare", "start", "stop" and "cancel".
class HostVoiceRecorder {
public:
    static inline const QString kName = QStringLiteral("vesk/voice_recorder");

    using CaptureFactory = std::function<std::unique_ptr<VoiceCapture>()>;
    using InputCheck = std::function<bool()>;

    // Defaults: the voice capture plugin's capture and input check (no input when the
    // plugin cannot be loaded).
    explicit HostVoiceRecorder(CaptureFactory factory = {}, InputCheck inputAvailable = {});

    QCoro::Task<QVariant> handle(MethodCall call);
    static MethodHandler handler(std::shared_ptr<HostVoiceRecorder> recorder);

private:
    QCoro::Task<QVariant> start(QString path);
    QCoro::Task<QVariant> stop();
    QCoro::Task<QVariant> cancel();
    QCoro::Task<> endRecording();

    CaptureFactory m_factory;
    InputCheck m_inputAvailable;
    std::unique_ptr<VoiceCapture> m_capture;
    // File of the current or last recording (a failed start's too); cleared by a cancel.
    std::optional<QString> m_output;
};
