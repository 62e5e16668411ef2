#pragma once

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QTimer>

// A step held back until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> wait()
    {
        waiting = true;
        co_await qCoro(this, &Gate::opened);
        waiting = false;
    }
    // Lets the waiting steps go at once.
    void open() { emit opened(); }
    // Lets them go on the next turn of the event loop.
    void release() { QTimer::singleShot(0, this, &Gate::open); }

    // True from a wait until the gate opens.
    bool waiting = false;

signals:
    void opened();
};
