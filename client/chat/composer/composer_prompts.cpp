/*
 * Shows the composer's questions and toasts over a context item, and keeps the schedule sheet's
 * chosen time and single answer.
 */
#include "composer_prompts.h"

#include "components/toast.h"

QCoro::Task<bool> ItemComposerPrompts::confirm(QString titleKey, ConfirmDialogOptions options)
{
    // Without an item to show the dialog over, the answer is no.
    if (!m_context)
        co_return false;
    co_return co_await confirmDialog(m_context, std::move(titleKey), std::move(options));
}

void ItemComposerPrompts::toast(const QString &key)
{
    if (m_context)
        showToast(m_context, key);
}

void ScheduleSheetState::setChosen(const QDateTime &time)
{
    // With 10:00 as the earliest, picking 09:30 keeps 10:00.
    const QDateTime kept = time < m_earliest ? m_earliest : time;
    if (kept == m_chosen)
        return;
    m_chosen = kept;
    emit chosenChanged();
}

void ScheduleSheetState::answer(bool confirmed)
{
    if (m_answered)
        return;
    m_answered = true;
    emit finished(confirmed);
}
