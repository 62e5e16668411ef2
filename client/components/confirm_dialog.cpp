/*
 * Builds the state of a yes-or-no popup, hands it to the overlay loader and suspends the asking
 * coroutine until that state emits its answer.
 */
#include "confirm_dialog.h"

#include "components/overlay_loader.h"
#include "l10n/app_strings.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQuickItem>

ConfirmDialogState::ConfirmDialogState(const QString &titleKey, const ConfirmDialogOptions &options, QObject *parent)
    : QObject(parent),
      m_title(AppStrings::t(titleKey)),
      m_message(options.message.isEmpty() ? QString() : AppStrings::t(options.message)),
      m_confirm(AppStrings::t(options.confirmText)),
      m_cancel(AppStrings::t(options.cancelText)),
      m_destructive(options.destructive),
      m_showCancel(options.showCancel)
{}

// Destroying an unanswered state still emits, so the waiting coroutine resumes with false.
ConfirmDialogState::~ConfirmDialogState() { answer(false); }

void ConfirmDialogState::answer(bool confirmed)
{
    if (m_answered)
        return;
    // Set before emitting, so a slot that calls back in cannot answer twice.
    m_answered = true;
    emit finished(confirmed);
}

QCoro::Task<bool> confirmDialog(QQuickItem *context, QString titleKey, ConfirmDialogOptions options)
{
    QPointer<QObject> popup;
    auto *state = new ConfirmDialogState(titleKey, options);
    popup = OverlayLoader::open(context, QStringLiteral("ConfirmDialog"), state);
    if (!popup) {
        delete state;
        co_return false;
    }
    state->setParent(popup);
    const bool confirmed = co_await qCoro(state, &ConfirmDialogState::finished);
    // Already null when the popup's own destruction gave the answer.
    if (popup)
        popup->deleteLater();
    co_return confirmed;
}
