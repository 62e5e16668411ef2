/*
 * Passes the calls and handlers of a channel on to the shared ChannelRegistry under the channel's
 * name.
 */
#include "method_channel.h"

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    return ChannelRegistry::shared().callHost(m_name, MethodCall{std::move(method), std::move(arguments)});
}

void MethodChannel::setMethodCallHandler(MethodHandler handler) const
{
    ChannelRegistry::shared().setAppHandler(m_name, std::move(handler));
}
