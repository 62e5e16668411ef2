#pragma once

#include "channel_registry.h"

// The app's end of a named method channel.
class MethodChannel {
public:
    explicit MethodChannel(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }

    // Calls a host method; throws PlatformException (MethodNotImplemented when the host
    // does not handle it).
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    // Handles the calls that the host makes on this channel; an empty handler removes it.
    void setMethodCallHandler(MethodHandler handler) const;

private:
    QString m_name;
};
