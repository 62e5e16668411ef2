#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a session ending, `kill`, Ctrl+C in a terminal) take the
// normal quit path: the handler only writes the signal's number to a pipe, and the event
// loop reads it and emits quitRequested. The installed QuitDeadline starts counting at the
// signal itself. One object a process.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up; the signals then keep their
    // default action.
    bool isInstalled() const { return m_installed; }

signals:
    void quitRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
