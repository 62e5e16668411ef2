#pragma once

#include "host_voice_recorder.h"

// The default audio input (Qt Multimedia's QAudioSource) encoded by libavcodec's Opus
// encoder into an OGG file (libavformat): 48 kHz, mono, 64 kbit/s.
class QtVoiceCapture : public VoiceCapture {
public:
    QtVoiceCapture();
    ~QtVoiceCapture() override;
    QCoro::Task<std::optional<QString>> start(QString path) override;
    QCoro::Task<> stop() override;
    bool isRecording() const override;

    // Whether there is an input to record from.
    static bool inputAvailable();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    QString m_path;
};

// The voice capture plugin's file and its symbols.
inline constexpr char kVoiceCapturePluginName[] = "libVeskVoiceCapture.so";
inline constexpr char kVoiceCaptureCreateSymbol[] = "vesk_create_voice_capture";
inline constexpr char kVoiceInputAvailableSymbol[] = "vesk_voice_input_available";
using VoiceCaptureCreateFunction = VoiceCapture *(*)();
using VoiceInputAvailableFunction = bool (*)();
