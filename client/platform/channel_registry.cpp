/*
 * Routes named method calls to handlers and broadcasts events, all within the process. Host and
 * app handlers live in separate tables, so one channel name can have a handler on each side.
 * callHost and callApp look up the handler, then pass it to dispatch; events skip the tables and
 * go out as signals that carry the channel name.
 */
#include "channel_registry.h"

#include "platform_exception.h"

ChannelRegistry &ChannelRegistry::shared()
{
    static ChannelRegistry *registry = new ChannelRegistry;
    return *registry;
}

void ChannelRegistry::setHostHandler(const QString &channel, MethodHandler handler)
{
    // An empty handler unregisters the channel.
    if (handler)
        m_host.insert(channel, std::move(handler));
    else
        m_host.remove(channel);
}

void ChannelRegistry::setAppHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_app.insert(channel, std::move(handler));
    else
        m_app.remove(channel);
}

namespace {

// Owns its copy of the handler, so replacing or clearing the entry during a call does not destroy
// the running one. As this is a coroutine, a missing handler shows up as an exception when the
// caller awaits.
QCoro::Task<QVariant> dispatch(MethodHandler handler, QString channel, MethodCall call)
{
    if (!handler)
        throw MethodNotImplemented(channel, call.method);
    co_return co_await handler(std::move(call));
}

} // namespace

QCoro::Task<QVariant> ChannelRegistry::callHost(QString channel, MethodCall call)
{
    MethodHandler handler = m_host.value(channel);
    return dispatch(std::move(handler), std::move(channel), std::move(call));
}

QCoro::Task<QVariant> ChannelRegistry::callApp(QString channel, MethodCall call)
{
    MethodHandler handler = m_app.value(channel);
    return dispatch(std::move(handler), std::move(channel), std::move(call));
}

void ChannelRegistry::publishEvent(const QString &channel, const QVariant &event)
{
    emit eventPublished(channel, event);
}

void ChannelRegistry::publishError(const QString &channel, const QString &code, const QString &message)
{
    emit errorPublished(channel, code, message);
}

void ChannelRegistry::clear()
{
    m_host.clear();
    m_app.clear();
}
