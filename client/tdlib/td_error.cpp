/*
 * Turns TDLib error objects into exceptions and exceptions into display text.
 */
#include "td_error.h"

#include "json_helpers.h"
#include "platform/app_errors.h"
#include "platform/platform_exception.h"

// The base class is initialised before the members, so the text for what() is built before message
// is moved from.
TdError::TdError(int code, QString message)
    : std::runtime_error(QStringLiteral("TDLib error %1: %2").arg(code).arg(message).toStdString()),
      m_code(code),
      m_message(std::move(message))
{}

// A missing code becomes 0, and a missing or unreadable message leaves the default text.
TdError TdError::fromObject(const QJsonObject &error)
{
    const int code = static_cast<int>(TdJson::integer(error, QLatin1StringView("code")).value_or(0));
    QString message = QStringLiteral("Unknown TDLib error");
    try {
        if (const auto m = TdJson::str(error, QLatin1StringView("message")))
            message = *m;
    } catch (const std::exception &) {}
    return TdError(code, message);
}

QString TdError::toString() const { return QStringLiteral("TDLib error %1: %2").arg(m_code).arg(m_message); }

// The casts pick the richest text a known type offers before falling back to what(). A platform
// error without a message gives its code alone, with no colon.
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
