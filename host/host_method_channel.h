#pragma once

#include "platform/channel_registry.h"

#include <QString>
#include <QVariant>

// The host's end of a named method channel: answers the app's calls and calls the app
// without awaiting an answer.
class HostMethodChannel {
public:
    explicit HostMethodChannel(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler) const;
    // Calls the app; the answer, or a failure, is only logged.
    void invokeMethod(const QString &method, const QVariant &arguments = {}) const;

private:
    QString m_name;
};

// A handler for a channel whose methods answer at once: the function gives the answer or
// throws; a method it does not know answers "not implemented".
using SyncMethodFunction = std::function<QVariant(const MethodCall &)>;
MethodHandler syncMethodHandler(QString channel, SyncMethodFunction function);

// Thrown by a SyncMethodFunction for a method it does not know.
struct UnknownMethod {};
