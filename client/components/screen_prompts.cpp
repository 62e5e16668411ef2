#include "screen_prompts.h"

#include "components/toast.h"

#include "platform/app_errors.h"
#include "platform/platform_exception.h"
#include "tdlib/td_error.h"

#include <QQuickItem>

QString failureText(const std::exception &error)
{
    if (const auto *td = dynamic_cast<const TdError *>(&error))
        return td->toString();
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->message();
    if (const auto *platform = dynamic_cast<const PlatformException *>(&error))
        return platform->message().isEmpty() ? platform->code()
                                             : platform->code() + QStringLiteral(": ") + platform->message();
    return QString::fromUtf8(error.what());
}

QCoro::Task<bool> PagePrompts::confirm(QString titleKey, ConfirmDialogOptions options)
{
    co_return co_await confirmDialog(m_page, std::move(titleKey), std::move(options));
}

void PagePrompts::toast(QString keyOrText)
{
    if (m_page)
        showToast(m_page, keyOrText);
}
