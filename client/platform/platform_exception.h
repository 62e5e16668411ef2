#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

// A failure that crosses a platform channel: a string code, a message and optional details.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message = {}, QVariant details = {})
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
          m_code(std::move(code)),
          m_message(std::move(message)),
          m_details(std::move(details))
    {}

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// The answer of a channel for a method that nobody handles.
class MethodNotImplemented : public PlatformException {
public:
    explicit MethodNotImplemented(const QString &channel, const QString &method)
        : PlatformException(QStringLiteral("not implemented"),
                            QStringLiteral("No implementation for method ") + method + QStringLiteral(" on channel ")
                                + channel)
    {}
};
