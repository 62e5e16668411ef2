#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user and profile: a later start asks the running one to show
// its window and ends.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceGuard(QString key, QObject *parent = nullptr);

    // The user's key for the current configuration directory.
    static QString defaultKey();

    // True when this process is the one that runs; false when another runs and has been
    // asked to show its window.
    bool claim();
    const QString &key() const { return m_key; }

signals:
    void activationRequested();

private:
    bool signalRunningInstance();
    bool listen();

    QString m_key;
    QLocalServer *m_server = nullptr;
};
