#include "td_error.h"

#include "json_helpers.h"

TdError::TdError(int code, QString message)
    : std::runtime_error(QStringLiteral("TDLib error %1: %2").arg(code).arg(message).toStdString()),
      m_code(code),
      m_message(std::move(message))
{}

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
