/*
 * Passes a screen's questions and toasts to the shared dialog and toast functions, using a page
 * pointer that clears itself on destruction.
 */
#include "screen_prompts.h"

#include "components/toast.h"

#include "platform/app_errors.h"
#include "platform/platform_exception.h"
#include "tdlib/td_error.h"

#include <QQuickItem>

QCoro::Task<bool> PagePrompts::confirm(QString titleKey, ConfirmDialogOptions options)
{
    co_return co_await confirmDialog(m_page, std::move(titleKey), std::move(options));
}

void PagePrompts::toast(QString keyOrText)
{
    if (m_page)
        showToast(m_page, keyOrText);
}
