/*
 * Lets a task race against a time limit. runTask and the limit share one LimitRace: whichever ends
 * first fills in the result or the error and sets done, and the other then changes nothing. The
 * caller waits through LimitAwaiter and is resumed from the event loop. The task is not cancelled
 * at the limit; it runs on and its answer or exception is dropped. Nothing is locked, so task,
 * limit and caller must share the application's thread.
 */
#include "time_limit.h"

#include "app_errors.h"
#include "clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <optional>

namespace {

struct LimitRace {
    std::optional<QJsonObject> result;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;

    // No waiter is set when the task ends before the caller awaits; await_ready then sees done.
    // The exchange clears the handle, so it is resumed only once, and the queued call keeps the
    // caller from running inside the stack of whoever finished the race.
    void finish()
    {
        done = true;
        if (auto h = std::exchange(waiter, nullptr))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void timeOut(const QString &message)
    {
        if (done)
            return;
        error = std::make_exception_ptr(TimeoutError(message));
        finish();
    }
};

struct LimitAwaiter {
    std::shared_ptr<LimitRace> race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    QJsonObject await_resume()
    {
        if (race->error)
            std::rethrow_exception(race->error);
        return *race->result;
    }
};

// Both parameters are taken by value, so the coroutine holds them itself while it is suspended.
QCoro::Task<> runTask(QCoro::Task<QJsonObject> task, std::shared_ptr<LimitRace> race)
{
    try {
        QJsonObject answer = co_await std::move(task);
        if (!race->done) {
            race->result = std::move(answer);
            race->finish();
        }
    } catch (...) {
        if (!race->done) {
            race->error = std::current_exception();
            race->finish();
        }
    }
}

QCoro::Task<> runAppClockLimit(std::chrono::milliseconds limit, QString message, std::shared_ptr<LimitRace> race)
{
    co_await Clock::shared().sleep(limit);
    // An early answer does not stop the sleep; timeOut then finds done set.
    race->timeOut(message);
}

QString timeoutText(const QString &type, std::chrono::milliseconds limit)
{
    return QStringLiteral("TDLib did not answer %1 within %2 ms").arg(type).arg(limit.count());
}

} // namespace

QCoro::Task<QJsonObject> awaitWithin(QCoro::Task<QJsonObject> request, std::chrono::milliseconds limit,
                                     QString requestType, LimitClock clock)
{
    return withinTimeLimit(std::move(request), limit, timeoutText(requestType, limit), clock);
}

QCoro::Task<QJsonObject> withinTimeLimit(QCoro::Task<QJsonObject> task, std::chrono::milliseconds limit,
                                         QString timeoutMessage, LimitClock clock)
{
    auto race = std::make_shared<LimitRace>();
    runTask(std::move(task), race);
    QTimer *timer = nullptr;
    // A task that ended without suspending needs no limit, and so wins even over one of 0 ms.
    if (!race->done) {
        if (clock == LimitClock::App) {
            runAppClockLimit(limit, timeoutMessage, race);
        } else {
            // The timer has no parent, so both ways out below must delete it.
            timer = new QTimer;
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, timer, [race, timeoutMessage] { race->timeOut(timeoutMessage); });
            timer->start(limit);
        }
    }
    // Named, not a temporary: GCC 12 mishandles a temporary awaiter here.
    LimitAwaiter awaiter{race};
    try {
        QJsonObject answer = co_await awaiter;
        if (timer)
            timer->deleteLater();
        co_return answer;
    } catch (...) {
        if (timer)
            timer->deleteLater();
        throw;
    }
}
