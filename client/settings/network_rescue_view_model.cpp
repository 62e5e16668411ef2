/*
 * Runs the proxy rescue service once per request and turns its progress into a phase name, text
 * keys and arguments for the page. The service's callback replaces m_progress and emits changed,
 * and the getters derive their values from that one record. On success the page is asked to close
 * after a short pause; after a failure it stays and run() may be called again.
 */
#include "network_rescue_view_model.h"

#include "proxy_catalog.h"

#include "platform/clock.h"
#include "platform/preferences.h"

#include <QPointer>

using namespace std::chrono_literals;

NetworkRescueViewModel::NetworkRescueViewModel(QObject *parent) : QObject(parent) {}

QString NetworkRescueViewModel::phase() const
{
    switch (m_progress.phase) {
    case ProxyRescuePhase::Idle:
        return QStringLiteral("idle");
    case ProxyRescuePhase::FetchingCatalog:
        return QStringLiteral("fetchingCatalog");
    case ProxyRescuePhase::Pinging:
        return QStringLiteral("pinging");
    case ProxyRescuePhase::Enabling:
        return QStringLiteral("enabling");
    case ProxyRescuePhase::WaitingReady:
        return QStringLiteral("waitingReady");
    case ProxyRescuePhase::Done:
        return QStringLiteral("done");
    case ProxyRescuePhase::Failed:
        // Failed leaves the switch and shares the final return, which also covers a value outside
        // the enum.
        break;
    }
    return QStringLiteral("failed");
}

QString NetworkRescueViewModel::titleKey() const
{
    switch (m_progress.phase) {
    // Idle shows the fetching title, so the page has a sensible text before run() is called.
    case ProxyRescuePhase::Idle:
    case ProxyRescuePhase::FetchingCatalog:
        return QStringLiteral("proxyRescueFetching");
    case ProxyRescuePhase::Pinging:
        return QStringLiteral("proxyRescuePinging");
    case ProxyRescuePhase::Enabling:
        return QStringLiteral("proxyRescueEnabling");
    case ProxyRescuePhase::WaitingReady:
        return QStringLiteral("proxyRescueWaiting");
    case ProxyRescuePhase::Done:
        return QStringLiteral("proxyRescueDone");
    case ProxyRescuePhase::Failed:
        break;
    }
    return QStringLiteral("proxyRescueFailed");
}

QString NetworkRescueViewModel::detailKey() const
{
    switch (m_progress.phase) {
    case ProxyRescuePhase::Enabling:
    case ProxyRescuePhase::WaitingReady:
        // The label itself is shown.
        return m_progress.bestLabel.isEmpty() ? QStringLiteral("proxyRescueWorking") : m_progress.bestLabel;
    case ProxyRescuePhase::Done:
        // The detailed text needs both a time and a label; if either is missing the plain text is
        // used.
        return m_progress.bestMs && !m_progress.bestLabel.isEmpty() ? QStringLiteral("proxyRescueDoneDetail")
                                                                    : QStringLiteral("proxyRescueDone");
    case ProxyRescuePhase::Failed:
        // "empty" has two texts: one for catalogue sources that gave nothing, one for having no
        // source set up.
        if (m_progress.error == QLatin1StringView("empty"))
            return catalogConfigured() ? QStringLiteral("proxyRescueEmpty") : QStringLiteral("proxyRescueNoCatalog");
        if (m_progress.error == QLatin1StringView("unreachable"))
            return QStringLiteral("proxyRescueUnreachable");
        return QStringLiteral("proxyRescueFailedHint");
    default:
        return QStringLiteral("proxyRescueWorking");
    }
}

QVariantMap NetworkRescueViewModel::detailArgs() const
{
    // This test also protects the dereference below: detailKey() picks that key only when bestMs
    // is set.
    if (detailKey() != QLatin1StringView("proxyRescueDoneDetail"))
        return {};
    return {{QStringLiteral("server"), m_progress.bestLabel}, {QStringLiteral("ms"), *m_progress.bestMs}};
}

bool NetworkRescueViewModel::catalogConfigured() const
{
    const std::shared_ptr<Preferences> prefs = m_prefs ? m_prefs : Preferences::shared();
    return prefs && !ProxyCatalog::sources(*prefs).isEmpty();
}

bool NetworkRescueViewModel::busy() const
{
    // Done or Failed can arrive through the callback before the coroutine clears m_running, so the
    // phase is checked too.
    return m_running && m_progress.phase != ProxyRescuePhase::Done && m_progress.phase != ProxyRescuePhase::Failed;
}

void NetworkRescueViewModel::run()
{
    if (m_running)
        return;
    runBody();
}

QCoro::Task<> NetworkRescueViewModel::runBody()
{
    QPointer<NetworkRescueViewModel> self(this);
    m_running = true;
    // Clears the last run's result at once, so a retry does not start under the old error.
    m_progress = ProxyRescueProgress{ProxyRescuePhase::FetchingCatalog, {}, {}, {}};
    emit changed();
    ProxyRescueService &service = m_service ? *m_service : ProxyRescueService::shared();
    // Named, not temporaries in the co_await expression: GCC 12 destroys those twice.
    std::function<void(const ProxyRescueProgress &)> onProgress = [self](const ProxyRescueProgress &p) {
        // The callback may be called after the view model is gone, hence the guarded pointer
        // instead of this.
        if (!self)
            return;
        self->m_progress = p;
        emit self->changed();
    };
    QCoro::Task<ProxyRescueResult> rescue = service.selectFastestIncludingCatalog(std::move(onProgress));
    const ProxyRescueResult result = co_await std::move(rescue);
    if (!self)
        co_return;
    m_running = false;
    emit changed();
    // Without a usable proxy the page stays open to show the failure.
    if (!result.config || result.error)
        co_return;
    // Leaves the final state on show for 600 ms before the page closes.
    co_await Clock::shared().sleep(600ms);
    // Checked again, as the view model can also be destroyed during the pause.
    if (self)
        emit self->closeRequested(true);
}
