/*
 * Reads the schedule from the store on each call and keeps no copy, so a store change needs only
 * changed() for QML to read the values again. Writes go to the store for the current chat id and
 * come back through the same signal. When the service is not configured, switching on is put off:
 * setEnabled remembers the wish and emits needsSetup(), and setupClosed completes it later.
 */
#include "daily_summary_settings_view_model.h"

#include "daily_summary_store.h"
#include "summary_controller.h"

DailySummarySettingsViewModel::DailySummarySettingsViewModel(QObject *parent) : QObject(parent)
{
    setStore(DailySummaryStore::shared());
}

void DailySummarySettingsViewModel::setStore(DailySummaryStore *store)
{
    // The former store's connection goes first, or a replaced store would keep raising changed()
    // here.
    disconnect(m_storeConnection);
    m_store = store;
    if (store)
        m_storeConnection = connect(store, &DailySummaryStore::changed, this, &DailySummarySettingsViewModel::changed);
    emit changed();
}

DailySummaryStore *DailySummarySettingsViewModel::store() const { return m_store; }

SummaryController &DailySummarySettingsViewModel::controller() const
{
    return m_controller ? *m_controller : SummaryController::shared();
}

void DailySummarySettingsViewModel::setChatId(qint64 id)
{
    if (id == m_chatId)
        return;
    m_chatId = id;
    emit changed();
}

void DailySummarySettingsViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit changed();
}

bool DailySummarySettingsViewModel::enabled() const { return store() && store()->configFor(m_chatId).enabled; }

// Without a store the time reads 21:00, the same as a default DailySummaryChatConfig.
int DailySummarySettingsViewModel::hour() const { return store() ? store()->configFor(m_chatId).hour : 21; }

int DailySummarySettingsViewModel::minute() const { return store() ? store()->configFor(m_chatId).minute : 0; }

QString DailySummarySettingsViewModel::timeText() const
{
    // Both parts are padded to two digits: hour 9 and minute 5 give "09:05".
    return QStringLiteral("%1:%2").arg(hour(), 2, 10, QLatin1Char('0')).arg(minute(), 2, 10, QLatin1Char('0'));
}

bool DailySummarySettingsViewModel::setEnabled(bool on)
{
    // Chat id 0 means no chat is set yet, so nothing is stored under it.
    if (!store() || m_chatId == 0)
        return false;
    if (on && !controller().isConfigured()) {
        prompts().toast(QStringLiteral("dailySummaryNeedApi"));
        m_waitingForSetup = true;
        emit needsSetup();
        return false;
    }
    store()->setEnabled(m_chatId, on);
    return true;
}

void DailySummarySettingsViewModel::setupClosed()
{
    if (!m_waitingForSetup)
        return;
    // Cleared before the check, so one request is answered once, even if the service is still not
    // configured.
    m_waitingForSetup = false;
    if (controller().isConfigured() && store())
        store()->setEnabled(m_chatId, true);
}

void DailySummarySettingsViewModel::setSendTime(int hour, int minute)
{
    if (store() && m_chatId != 0)
        store()->setSendTime(m_chatId, hour, minute);
}
