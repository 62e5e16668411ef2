#include "td_deadline.h"

#include "platform/app_errors.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <coroutine>
#include <memory>
#include <optional>

namespace {

// The first of the answer and the time limit wins.
struct DeadlineRace {
    std::optional<QJsonObject> result;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;

    void finish()
    {
        done = true;
        if (auto h = std::exchange(waiter, nullptr))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

struct DeadlineAwaiter {
    std::shared_ptr<DeadlineRace> race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    QJsonObject await_resume()
    {
        if (race->error)
            std::rethrow_exception(race->error);
        return *race->result;
    }
};

QCoro::Task<> runRequest(QCoro::Task<QJsonObject> request, std::shared_ptr<DeadlineRace> race)
{
    try {
        QJsonObject answer = co_await std::move(request);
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

QCoro::Task<> runLimit(std::chrono::milliseconds limit, QString type, std::shared_ptr<DeadlineRace> race)
{
    co_await Clock::shared().sleep(limit);
    if (race->done)
        co_return;
    race->error = std::make_exception_ptr(
        TimeoutError(QStringLiteral("TDLib did not answer %1 within %2 ms").arg(type).arg(limit.count())));
    race->finish();
}

} // namespace

QCoro::Task<QJsonObject> awaitWithin(QCoro::Task<QJsonObject> request, std::chrono::milliseconds limit,
                                     QString requestType)
{
    auto race = std::make_shared<DeadlineRace>();
    runRequest(std::move(request), race);
    if (!race->done)
        runLimit(limit, std::move(requestType), race);
    // Named, not a temporary: GCC 12 mishandles a temporary awaiter here.
    DeadlineAwaiter awaiter{race};
    co_return co_await awaiter;
}
