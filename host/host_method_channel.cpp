#include "host_method_channel.h"

#include "platform/platform_exception.h"

#include <QCoroFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcHostChannel, "vesk.host.channel")

namespace {

QCoro::Task<> callApp(QString channel, MethodCall call)
{
    const QString method = call.method;
    try {
        co_await ChannelRegistry::shared().callApp(channel, std::move(call));
    } catch (const PlatformException &e) {
        qCDebug(lcHostChannel).noquote() << channel << method << "was not taken:" << e.code();
    } catch (const std::exception &e) {
        qCWarning(lcHostChannel).noquote() << channel << method << "failed in the app:" << e.what();
    }
}

QCoro::Task<QVariant> answer(SyncMethodFunction function, QString channel, MethodCall call)
{
    QVariant result;
    try {
        result = function(call);
    } catch (const UnknownMethod &) {
        throw MethodNotImplemented(channel, call.method);
    }
    co_return result;
}

// What a function run on a worker gave.
struct Outcome {
    QVariant value;
    std::exception_ptr failure;
    bool unknown = false;
};

QCoro::Task<QVariant> answerOnWorker(SyncMethodFunction function, QString channel, MethodCall call, QThreadPool *pool)
{
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    pool->start([promise, function = std::move(function), call] {
        Outcome outcome;
        try {
            outcome.value = function(call);
        } catch (const UnknownMethod &) {
            outcome.unknown = true;
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    const Outcome outcome = co_await future;
    if (outcome.unknown)
        throw MethodNotImplemented(channel, call.method);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return outcome.value;
}

} // namespace

void HostMethodChannel::setMethodCallHandler(MethodHandler handler) const
{
    ChannelRegistry::shared().setHostHandler(m_name, std::move(handler));
}

void HostMethodChannel::invokeMethod(const QString &method, const QVariant &arguments) const
{
    callApp(m_name, MethodCall{method, arguments});
}

MethodHandler syncMethodHandler(QString channel, SyncMethodFunction function)
{
    return [channel = std::move(channel), function = std::move(function)](MethodCall call) {
        return answer(function, channel, std::move(call));
    };
}

MethodHandler workerMethodHandler(QString channel, SyncMethodFunction function, QThreadPool *pool)
{
    return [channel = std::move(channel), function = std::move(function), pool](MethodCall call) {
        return answerOnWorker(function, channel, std::move(call), pool);
    };
}
