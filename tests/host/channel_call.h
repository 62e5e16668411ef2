#pragma once

#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/await_task.h"

#include <optional>

// Calls a host channel as the app does.
inline QVariant callHost(const QString &channel, const QString &method, const QVariant &arguments = {})
{
    return awaitTask(ChannelRegistry::shared().callHost(channel, MethodCall{method, arguments}));
}

// The platform error that a call fails with, or nothing when it answers.
struct CallFailure {
    QString code;
    QString message;
    bool notImplemented = false;
};

inline std::optional<CallFailure> callFailure(const QString &channel, const QString &method,
                                              const QVariant &arguments = {})
{
    try {
        callHost(channel, method, arguments);
    } catch (const MethodNotImplemented &e) {
        return CallFailure{e.code(), e.message(), true};
    } catch (const PlatformException &e) {
        return CallFailure{e.code(), e.message(), false};
    }
    return std::nullopt;
}
