/*
 * Drives one press-and-hold recording at a time through the shared host recorder. A press creates
 * a file and awaits the host's start, a tick then counts the time, and the release either stops
 * and sends or cancels. The steps are coroutines that may resume after the panel closed or was
 * destroyed, so each holds a QPointer to the panel, and start and tick also compare m_generation
 * with the value they began with. open() must come before press(), since nothing records while the
 * panel is closed.
 */
#include "voice_recorder_panel.h"

#include "composer_temp_files.h"
#include "desktop_voice_recorder.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"

#include <QLoggingCategory>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcVoiceRecorder)

using namespace std::chrono_literals;

VoiceRecorderPanel::VoiceRecorderPanel(QObject *parent) : QObject(parent) {}

VoiceRecorderPanel::~VoiceRecorderPanel() { cancelRunning(); }

void VoiceRecorderPanel::setTarget(ComposerTarget *target)
{
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

QString VoiceRecorderPanel::statusText() const
{
    // The host answers false when it has no input device at all: there is no permission
    // to ask for on this platform.
    if (!m_ready)
        return m_noInput ? AppStrings::t(QStringLiteral("composerMicrophoneNotFound")) : QString();
    if (!m_recording)
        return AppStrings::t(QStringLiteral("composerHoldToTalk"));
    return AppStrings::t(m_cancelArmed ? QStringLiteral("composerReleaseFingerToCancel")
                                       : QStringLiteral("composerReleaseToSendSlideToCancel"));
}

QString VoiceRecorderPanel::formatTime(double seconds)
{
    // Cuts fractions and lifts negatives to zero: 125.9 gives 125, shown as "2:05", and -3 gives
    // "0:00".
    const qint64 s = std::max<qint64>(0, qint64(seconds));
    return QString::number(s / 60) + u':' + QStringLiteral("%1").arg(s % 60, 2, 10, QChar(u'0'));
}

void VoiceRecorderPanel::open()
{
    if (m_open)
        return;
    m_open = true;
    prepareRecorder();
}

void VoiceRecorderPanel::close()
{
    if (!m_open)
        return;
    m_open = false;
    cancelRunning();
}

void VoiceRecorderPanel::cancelRunning()
{
    // Ends the tick and makes a start still waiting for the host clean up after itself when it
    // resumes.
    ++m_generation;
    const bool running = m_recording || m_starting;
    m_starting = false;
    m_cancelArmed = false;
    if (m_recording) {
        m_recording = false;
        emit stateChanged();
    }
    if (!running)
        return;
    // The host deletes its file; ours goes too in case the host never made one.
    [](QString path) -> QCoro::Task<> {
        // The lambda captures nothing and takes the path as a parameter, so the coroutine keeps
        // its own copy and can finish after the panel is destroyed.
        co_await DesktopVoiceRecorder::shared().cancel();
        ComposerTempFiles::release(path);
    }(m_path);
    m_path.clear();
}

void VoiceRecorderPanel::press(double y)
{
    m_pressY = y;
    if (m_ready)
        startRecording();
    else
        prepareRecorder();
}

void VoiceRecorderPanel::move(double y)
{
    if (!m_recording)
        return;
    // y grows downward, so sliding up is negative. Pressed at 300, 229 gives -71 and arms, while
    // 230 gives -70 and does not. Sliding back disarms.
    const bool armed = (y - m_pressY) < -kCancelDistance;
    if (armed == m_cancelArmed)
        return;
    m_cancelArmed = armed;
    emit stateChanged();
}

void VoiceRecorderPanel::release()
{
    if (!m_ready) {
        prepareRecorder();
        return;
    }
    if (m_starting && !m_recording) {
        // Released before the host began: the start ends at once when it completes.
        ++m_generation;
        return;
    }
    stopRecording();
}

QCoro::Task<> VoiceRecorderPanel::prepareRecorder()
{
    if (m_ready || m_preparing)
        co_return;
    QPointer<VoiceRecorderPanel> self(this);
    m_preparing = true;
    const bool allowed = co_await DesktopVoiceRecorder::shared().prepare();
    if (!self)
        co_return;
    // Cleared before the m_open check, so that a panel closed meanwhile can ask again when it is
    // next opened.
    m_preparing = false;
    if (!m_open)
        co_return;
    m_ready = allowed;
    m_noInput = !allowed;
    emit stateChanged();
    if (!allowed)
        emit toastRequested(QStringLiteral("composerMicrophoneNotFound"));
}

QCoro::Task<> VoiceRecorderPanel::startRecording()
{
    if (m_recording || m_starting || !m_ready || !m_open)
        co_return;
    ComposerTempFiles::sweep();
    const std::optional<QString> path = ComposerTempFiles::create(QStringLiteral("voice_"), QStringLiteral("ogg"));
    if (!path) {
        qCWarning(lcVoiceRecorder) << "desktop voice start failed: no private file for the recording";
        co_return;
    }
    QPointer<VoiceRecorderPanel> self(this);
    // Taken before the wait: a changed m_generation afterwards means that release() or close()
    // came first.
    const int generation = ++m_generation;
    m_starting = true;
    m_cancelArmed = false;
    m_recordSeconds = 0;
    m_path = *path;
    emit recordSecondsChanged();
    try {
        co_await DesktopVoiceRecorder::shared().start(*path);
    } catch (const std::exception &e) {
        qCWarning(lcVoiceRecorder).noquote() << "desktop voice start failed:" << e.what();
        ComposerTempFiles::release(*path);
        if (self && generation == m_generation) {
            m_starting = false;
            m_path.clear();
        }
        co_return;
    }
    if (!self || generation != m_generation || !m_open) {
        // The panel went away, or the button was released, while the host started.
        if (self && m_path == *path) {
            // After a close and a new press m_path names the newer recording's file, and then that
            // recording's flag and path must stay.
            m_starting = false;
            m_path.clear();
        }
        co_await DesktopVoiceRecorder::shared().cancel();
        ComposerTempFiles::release(*path);
        co_return;
    }
    m_starting = false;
    m_recording = true;
    emit stateChanged();
    tick(generation);
}

QCoro::Task<> VoiceRecorderPanel::tick(int generation)
{
    QPointer<VoiceRecorderPanel> self(this);
    while (true) {
        co_await Clock::shared().sleep(100ms);
        // self is tested first, because the members may be read only while the panel exists.
        if (!self || generation != m_generation || !m_recording)
            co_return;
        m_recordSeconds += 0.1;
        emit recordSecondsChanged();
    }
}

QCoro::Task<> VoiceRecorderPanel::stopRecording()
{
    if (!m_recording)
        co_return;
    QPointer<VoiceRecorderPanel> self(this);
    // Stops the tick, so the time no longer grows while the host finishes the file.
    ++m_generation;
    // Rounded to whole seconds: 0.4 becomes 0, which is too short to send, and 0.6 becomes 1.
    const int duration = int(std::round(m_recordSeconds));
    const bool armed = m_cancelArmed;
    // A local copy, because the panel may be gone when the host answers and the file must still be
    // released.
    const QString path = m_path;
    m_path.clear();
    std::optional<QString> finished;
    if (armed) {
        co_await DesktopVoiceRecorder::shared().cancel();
    } else {
        try {
            finished = co_await DesktopVoiceRecorder::shared().stop();
        } catch (const std::exception &e) {
            qCWarning(lcVoiceRecorder).noquote() << "desktop voice stop failed:" << e.what();
        }
    }
    // Only the file this panel asked for is sent.
    const bool send = !armed && duration > 0 && finished && *finished == path;
    if (!send)
        ComposerTempFiles::release(path);
    if (!self)
        co_return;
    m_recording = false;
    m_cancelArmed = false;
    emit stateChanged();
    if (send && m_open) {
        if (m_target)
            m_target->sendVoice(path, duration);
        emit sent();
    } else if (send) {
        // The panel was closed while the host finished, so the note is dropped.
        ComposerTempFiles::release(path);
    }
}
