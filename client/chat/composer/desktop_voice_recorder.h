#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The app's end of the host's voice recorder channel "vesk/voice_recorder".
class DesktopVoiceRecorder {
public:
    static constexpr const char *kChannel = "vesk/voice_recorder";

    static DesktopVoiceRecorder &shared();

    // Whether a recording may be made: a missing answer, a platform error or no host
    // handler give false; any other error reaches the caller.
    QCoro::Task<bool> prepare();
    // Starts recording into the file; every error reaches the caller.
    QCoro::Task<> start(QString path);
    // The finished file, or nothing; every error reaches the caller.
    QCoro::Task<std::optional<QString>> stop();
    // Stops and deletes the file; errors are ignored.
    QCoro::Task<> cancel();
};
