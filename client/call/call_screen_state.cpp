/*
 * Derives what the call screen displays from the call manager's current state. Nothing is cached:
 * each getter reads the manager again, and one shared change signal makes the bindings do so. That
 * signal is raised by the manager, by a switch of manager or visibility, and by a one-second
 * timer. Without a manager the getters fall back to empty or false values.
 */
#include "call_screen_state.h"

#include "components/toast.h"
#include "l10n/app_strings.h"

CallScreenState::CallScreenState(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CallScreenState::changed);
}

void CallScreenState::setManager(CallManager *manager)
{
    if (m_manager == manager)
        return;
    // The old manager must be cut off first, or its changes would go on refreshing this screen.
    // For a connection never made this does nothing.
    disconnect(m_connection);
    m_manager = manager;
    if (manager)
        m_connection = connect(manager, &CallManager::changed, this, &CallScreenState::changed);
    emit managerChanged();
    emit changed();
}

void CallScreenState::setShown(bool shown)
{
    // The timer's activity is itself the shown state, so there is no separate flag to keep in
    // step.
    if (shown == m_timer.isActive())
        return;
    if (shown)
        m_timer.start();
    else
        m_timer.stop();
    emit shownChanged();
    // The first tick comes a second after the start; this brings the texts up to date at once.
    emit changed();
}

bool CallScreenState::videoActive() const
{
    return m_manager && m_manager->isVideo() && m_manager->phase() == CallPhase::Active;
}

bool CallScreenState::ringingIncoming() const { return m_manager && m_manager->phase() == CallPhase::RingingIncoming; }

QString CallScreenState::statusText() const
{
    if (!m_manager || !m_manager->hasCall())
        return {};
    // Until the media is ready, a message from the manager takes precedence over the phase's text;
    // afterwards it is no longer shown here.
    if (!m_manager->mediaReady() && m_manager->hasMessage())
        return m_manager->message();
    switch (CallPhase::Value(m_manager->phase())) {
    case CallPhase::Requesting:
    case CallPhase::RingingOutgoing:
        return AppStrings::t(QStringLiteral("callWaitingForInviteAccept"));
    case CallPhase::RingingIncoming:
        return AppStrings::t(QStringLiteral("callIncomingCallInvite"),
                             {{QStringLiteral("value1"),
                               AppStrings::t(m_manager->isVideo() ? QStringLiteral("callKindVideo")
                                                                  : QStringLiteral("callKindVoice"))}});
    case CallPhase::ExchangingKeys:
        return AppStrings::t(QStringLiteral("callConnecting"));
    case CallPhase::Active:
        return durationText(m_manager->call()->activeSince, now());
    case CallPhase::Ending:
        return AppStrings::t(QStringLiteral("callEnded"));
    }
    return {};
}

bool CallScreenState::secureRowShown() const
{
    return m_manager && !videoActive() && m_manager->phase() == CallPhase::Active && !m_manager->emojis().isEmpty();
}

QString CallScreenState::secureEmojis() const
{
    // At most four emojis are joined; a shorter list is used whole.
    return m_manager ? m_manager->emojis().mid(0, 4).join(QString()) : QString();
}

bool CallScreenState::localVideoShown() const
{
    return m_manager && (m_manager->videoEnabled() || m_manager->screenSharing());
}

QString CallScreenState::shownName() const
{
    const QString name = m_manager ? m_manager->peerName() : QString();
    // A single space replaces an empty name, so the result is never empty.
    return name.isEmpty() ? QStringLiteral(" ") : name;
}

QString CallScreenState::durationText(std::optional<QDateTime> activeSince, const QDateTime &now)
{
    if (!activeSince)
        return QStringLiteral("00:00");
    // A start that lies after now, as when the clock is set back, counts as zero instead of giving
    // negative digits.
    const qint64 seconds = std::max<qint64>(0, activeSince->secsTo(now));
    // Two digits are a minimum width: 75 seconds give "01:15", 3725 give "62:05" and 6000 give
    // "100:00".
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void CallScreenState::toast(QQuickItem *item, const QString &key) const
{
    if (ToastCenter *center = item ? ToastCenter::forWindow(item->window()) : nullptr)
        center->showToast(key);
}
