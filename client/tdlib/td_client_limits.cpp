// Awaited requests with a time limit.
#include "td_client.h"

#include "platform/app_errors.h"

#include <QTimer>

namespace {

// The first of the answer and the time limit wins; the other is dropped.
struct LimitRace {
    std::optional<QJsonObject> result;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;

    void finish(QObject *context)
    {
        done = true;
        if (!waiter)
            return;
        QMetaObject::invokeMethod(
            context,
            [h = std::exchange(waiter, nullptr)] { h.resume(); },
            Qt::QueuedConnection);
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

QCoro::Task<> runInto(QCoro::Task<QJsonObject> task, std::shared_ptr<LimitRace> race, QObject *context)
{
    try {
        QJsonObject answer = co_await std::move(task);
        if (!race->done) {
            race->result = std::move(answer);
            race->finish(context);
        }
    } catch (...) {
        if (!race->done) {
            race->error = std::current_exception();
            race->finish(context);
        }
    }
}

} // namespace

QCoro::Task<QJsonObject> TdClient::queryToWithin(QJsonObject request, int clientId, std::chrono::milliseconds limit)
{
    const QString type = request.value(QLatin1StringView("@type")).toString();
    auto race = std::make_shared<LimitRace>();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, race, type, limit] {
        if (race->done)
            return;
        race->error = std::make_exception_ptr(
            TimeoutError(QStringLiteral("TDLib did not answer %1 within %2 ms").arg(type).arg(limit.count())));
        race->finish(this);
    });
    timer->start(limit);
    runInto(queryTo(std::move(request), clientId), race, this);
    LimitAwaiter awaiter{race};
    try {
        QJsonObject answer = co_await awaiter;
        timer->deleteLater();
        co_return answer;
    } catch (...) {
        timer->deleteLater();
        throw;
    }
}
