#pragma once

#include "components/confirm_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>

class QQuickItem;

// The text a screen shows for a failure: an app error's message, a TDLib error as
// "TDLib error <code>: <message>", a channel failure's code and message.
QString failureText(const std::exception &error);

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
