#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

// A method call arriving on a channel.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// Answers the calls of one channel. It returns the result or throws PlatformException;
// it throws MethodNotImplemented for a method it does not know.
using MethodHandler = std::function<QCoro::Task<QVariant>(MethodCall)>;

// The in-process table of named channels. The host registers its handlers here before the
// app starts; the app registers handlers for calls that the host makes back into it.
class ChannelRegistry : public QObject {
    Q_OBJECT
public:
    static ChannelRegistry &shared();

    // Host side of a method channel (app → host calls).
    void setHostHandler(const QString &channel, MethodHandler handler);
    // App side of a method channel (host → app calls).
    void setAppHandler(const QString &channel, MethodHandler handler);
    bool hasHostHandler(const QString &channel) const { return m_host.contains(channel); }

    QCoro::Task<QVariant> callHost(QString channel, MethodCall call);
    QCoro::Task<QVariant> callApp(QString channel, MethodCall call);

    // Event channels: the host publishes events; listeners are EventChannel objects.
    void publishEvent(const QString &channel, const QVariant &event);
    void publishError(const QString &channel, const QString &code, const QString &message);

    // Forgets every handler (tests).
    void clear();

signals:
    void eventPublished(const QString &channel, const QVariant &event);
    void errorPublished(const QString &channel, const QString &code, const QString &message);

private:
    QHash<QString, MethodHandler> m_host;
    QHash<QString, MethodHandler> m_app;
};
