#include "host_method_channel.h"

#include "platform/platform_exception.h"

#include <QLoggingCategory>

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
