#pragma once

#include "components/confirm_dialog.h"
#include "tdlib/td_error.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>

class QQuickItem;

// What a screen asks of the window it is shown in: yes-or-no questions and toasts.
class ScreenPrompts {
public:
    virtual ~ScreenPrompts() = default;
    // True only when the user confirmed.
    virtual QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) = 0;
    // A string-table key, or a ready text shown as it is.
    virtual void toast(QString keyOrText) = 0;
};

// The shared dialogs and toasts over the window of a page item; nothing is shown (and
// every question answers no) while the page has no window.
class PagePrompts final : public ScreenPrompts {
public:
    void setPage(QQuickItem *page) { m_page = page; }
    QQuickItem *page() const { return m_page; }

    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override;
    void toast(QString keyOrText) override;

private:
    QPointer<QQuickItem> m_page;
};
