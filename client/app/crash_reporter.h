#pragma once

#include "crash_event.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

// A small crash reporter: captured errors go, through a filter, as JSON to the endpoint
// of this build. Without an endpoint it is off and sends nothing.
class CrashReporter {
public:
    struct Options {
        QString endpoint;
        QString environment;
        QString release;
        double tracesSampleRate = 0.0;
        // Gives the event to send, or nothing to drop it.
        std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend;
    };
    // Sends one finished report.
    using Transport = std::function<void(const QString &endpoint, const QJsonObject &report)>;

    static CrashReporter &shared();
    // The endpoint setting of this build; empty turns the reporter off.
    static QString configuredEndpoint();

    // Fills the options, installs the reporter's handlers, then runs the app runner.
    QCoro::Task<> init(std::function<void(Options &)> configure, std::function<void()> appRunner);

    bool isEnabled() const { return m_initialized && !m_options.endpoint.isEmpty(); }
    const Options &options() const { return m_options; }
    const QMap<QString, QString> &tags() const { return m_tags; }
    void setTag(const QString &key, const QString &value) { m_tags.insert(key, value); }

    // Sends the event unless the reporter is off or the filter drops it. True when sent.
    bool captureEvent(const CrashEvent &event);

    // Replaces the HTTP transport (tests).
    void setTransport(Transport transport) { m_transport = std::move(transport); }
    // Forgets options, tags and the transport (tests).
    void reset();

private:
    QJsonObject reportFor(const CrashEvent &event) const;
    void installHandlers();

    Options m_options;
    QMap<QString, QString> m_tags;
    Transport m_transport;
    bool m_initialized = false;
    bool m_handlersInstalled = false;
};
