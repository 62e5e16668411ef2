#pragma once

#include "settings/proxy_config.h"
#include "settings/proxy_ping_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

// The state of the proxy link sheet: the proxy shown, the latency test and the answer.
// The test runs only when the user asks for it: pinging connects to the sender's server.
class ProxyLinkSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the link handler")

    // "HTTP", "MTProto" or "SOCKS5".
    Q_PROPERTY(QString typeLabel READ typeLabel CONSTANT)
    // Server, a colon and the port.
    Q_PROPERTY(QString serverLine READ serverLine CONSTANT)
    // Where the latency test stands.
    Q_PROPERTY(Outcome outcome READ outcome NOTIFY changed)
    // The status row's text for the outcome.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // A test is running; the test chip is disabled.
    Q_PROPERTY(bool pinging READ pinging NOTIFY changed)
    // Localised fixed texts: title, prompt, test chip, buttons.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString prompt READ prompt CONSTANT)
    Q_PROPERTY(QString pingLabel READ pingLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString addLabel READ addLabel CONSTANT)

public:
    enum Outcome { Untested, Pinging, Success, Failure };
    Q_ENUM(Outcome)
    using PingFunction = std::function<QCoro::Task<ProxyPingResult>(ProxyConfig)>;

    ProxyLinkSheetState(ProxyConfig config, PingFunction ping, QObject *parent = nullptr);
    ~ProxyLinkSheetState() override;

    const ProxyConfig &config() const { return m_config; }
    QString typeLabel() const;
    QString serverLine() const;
    Outcome outcome() const;
    QString statusText() const;
    bool pinging() const { return m_pinging; }
    QString title() const;
    QString prompt() const;
    QString pingLabel() const;
    QString cancelLabel() const;
    QString addLabel() const { return title(); }
    std::optional<ProxyPingResult> lastResult() const { return m_result; }

    // Starts a latency test unless one is running.
    Q_INVOKABLE void runPing();
    // Closes the sheet with an answer: 0 cancel, 1 add.
    Q_INVOKABLE void choose(int action);
    // Closed without a button.
    Q_INVOKABLE void dismiss();

    bool isAnswered() const { return m_answered; }
    // The answer given: 0, 1, or -1 for a dismissal.
    int answer() const { return m_answer; }

signals:
    void changed();
    // Once: 0 cancel, 1 add, -1 dismissed.
    void finished(int action);

private:
    QCoro::Task<> ping();
    void finish(int action);

    ProxyConfig m_config;
    PingFunction m_ping;
    bool m_pinging = false;
    std::optional<ProxyPingResult> m_result;
    bool m_answered = false;
    int m_answer = -1;
};
