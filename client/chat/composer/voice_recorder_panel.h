#pragma once

#include "composer_target.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The composer's voice panel: press and hold the button to record, release to send, slide
// more than 70 pixels up before releasing to cancel. Recording goes through the host's
// recorder (DesktopVoiceRecorder); the time sent is counted by a 100 ms tick of the Clock.
// A recording still running when the panel closes or goes away is cancelled and its file
// deleted.
class VoiceRecorderPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where the finished note is sent.
    Q_PROPERTY(ComposerTarget *target READ target WRITE setTarget NOTIFY targetChanged)
    // The host allowed the microphone (stays true once it did).
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
    // Releasing now cancels.
    Q_PROPERTY(bool cancelArmed READ cancelArmed NOTIFY stateChanged)
    Q_PROPERTY(double recordSeconds READ recordSeconds NOTIFY recordSecondsChanged)
    // "m:ss" of recordSeconds.
    Q_PROPERTY(QString timeText READ timeText NOTIFY recordSecondsChanged)
    // The localised status line.
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)

public:
    static constexpr double kCancelDistance = 70;

    explicit VoiceRecorderPanel(QObject *parent = nullptr);
    ~VoiceRecorderPanel() override;

    ComposerTarget *target() const { return m_target; }
    void setTarget(ComposerTarget *target);
    bool ready() const { return m_ready; }
    bool recording() const { return m_recording; }
    bool cancelArmed() const { return m_cancelArmed; }
    double recordSeconds() const { return m_recordSeconds; }
    QString timeText() const { return formatTime(m_recordSeconds); }
    QString statusText() const;

    // The panel was shown: asks for the microphone unless it was allowed already.
    Q_INVOKABLE void open();
    // The panel was hidden: a running recording is cancelled.
    Q_INVOKABLE void close();
    // Pointer on the record button; y in logical pixels, downward positive.
    Q_INVOKABLE void press(double y);
    Q_INVOKABLE void move(double y);
    Q_INVOKABLE void release();

    // Whole minutes, ":", seconds in two digits: 65 gives "1:05".
    static QString formatTime(double seconds);

signals:
    void targetChanged();
    void stateChanged();
    void recordSecondsChanged();
    // A toast of the string key.
    void toastRequested(const QString &key);
    // A note was sent; the bar closes the panel.
    void sent();

private:
    QCoro::Task<> prepareRecorder();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    QCoro::Task<> tick(int generation);
    void cancelRunning();

    QPointer<ComposerTarget> m_target;
    bool m_open = false;
    bool m_ready = false;
    bool m_preparing = false;
    // The host answered that there is no microphone.
    bool m_noInput = false;
    bool m_starting = false;
    bool m_recording = false;
    bool m_cancelArmed = false;
    double m_recordSeconds = 0;
    double m_pressY = 0;
    // Bumped to stop the tick and to tell a start that the panel went away meanwhile.
    int m_generation = 0;
    QString m_path;
};
