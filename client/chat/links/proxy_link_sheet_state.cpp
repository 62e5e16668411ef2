/*
 * Holds the state of a proxy prompt: the proxy's details, an optional ping that can be repeated,
 * and one final answer. runPing starts the measurement and ping stores its result, with changed
 * emitted at both ends. choose, dismiss and the destructor all lead to finish, which lets only the
 * first answer through.
 */
#include "proxy_link_sheet_state.h"

#include "l10n/app_strings.h"

#include <QPointer>

ProxyLinkSheetState::ProxyLinkSheetState(ProxyConfig config, PingFunction ping, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_ping(std::move(ping))
{}

// Whoever waits for finished still gets -1 when the sheet goes away unanswered.
ProxyLinkSheetState::~ProxyLinkSheetState() { finish(-1); }

QString ProxyLinkSheetState::typeLabel() const
{
    if (m_config.type == QLatin1StringView("http"))
        return QStringLiteral("HTTP");
    if (m_config.type == QLatin1StringView("mtproto"))
        return QStringLiteral("MTProto");
    return QStringLiteral("SOCKS5");
}

QString ProxyLinkSheetState::title() const { return AppStrings::t(QStringLiteral("proxyAddProxy")); }

QString ProxyLinkSheetState::prompt() const { return AppStrings::t(QStringLiteral("proxyLinkPrompt")); }

QString ProxyLinkSheetState::pingLabel() const { return AppStrings::t(QStringLiteral("proxyPing")); }

QString ProxyLinkSheetState::cancelLabel() const { return AppStrings::t(QStringLiteral("countryPickerCancel")); }

QString ProxyLinkSheetState::serverLine() const { return m_config.server + u':' + QString::number(m_config.port); }

ProxyLinkSheetState::Outcome ProxyLinkSheetState::outcome() const
{
    if (m_pinging)
        return Pinging;
    if (!m_result)
        return Untested;
    // A result without a latency counts as a failure, so statusText can read the milliseconds on
    // Success.
    return !m_result->failed && m_result->latencyMs ? Success : Failure;
}

QString ProxyLinkSheetState::statusText() const
{
    switch (outcome()) {
    case Pinging:
        return AppStrings::t(QStringLiteral("proxyPinging"));
    case Success:
        return AppStrings::t(QStringLiteral("proxyPingMs"),
                             {{QStringLiteral("value1"), QString::number(m_result->milliseconds())}});
    case Failure:
        return AppStrings::t(QStringLiteral("proxyPingFailed"));
    case Untested:
        break;
    }
    return AppStrings::t(QStringLiteral("proxyPingHint"));
}

void ProxyLinkSheetState::runPing()
{
    if (m_pinging || m_answered || !m_ping)
        return;
    // Set before ping() is called, because a QCoro task starts running at once and may finish
    // within that call.
    m_pinging = true;
    m_result.reset();
    emit changed();
    [[maybe_unused]] QCoro::Task<> running = ping();
}

QCoro::Task<> ProxyLinkSheetState::ping()
{
    QPointer<ProxyLinkSheetState> self(this);
    ProxyPingResult result = ProxyPingResult::failure();
    try {
        result = co_await m_ping(m_config);
    } catch (...) {
        result = ProxyPingResult::failure();
    }
    // The object may be destroyed during the wait, so self is tested before any member is read; a
    // result arriving after the answer is dropped.
    if (!self || m_answered)
        co_return;
    m_pinging = false;
    m_result = result;
    emit changed();
}

void ProxyLinkSheetState::choose(int action) { finish(action == 1 ? 1 : 0); }

void ProxyLinkSheetState::dismiss() { finish(-1); }

void ProxyLinkSheetState::finish(int action)
{
    if (m_answered)
        return;
    // Set before the signal, so a slot that calls back into choose or dismiss cannot cause a
    // second answer.
    m_answered = true;
    m_answer = action;
    emit finished(action);
}
