#pragma once

#include <QString>
#include <stdexcept>

// Errors with fixed English texts, thrown through tasks and caught by screens.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Malformed input: a bad session string, a bad stored slot list.
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// An operation that the current state does not allow.
class StateError : public AppError {
public:
    using AppError::AppError;
};

// A missing optional capability.
class UnsupportedOperationError : public AppError {
public:
    using AppError::AppError;
};

// A polling deadline or caller time limit that ran out.
class TimeoutError : public AppError {
public:
    using AppError::AppError;
};

// A value of the wrong JSON kind where a text was required.
class TypeError : public AppError {
public:
    using AppError::AppError;
};

// A bad argument: the text reads "Invalid argument (<name>): <message>".
class ArgumentError : public AppError {
public:
    ArgumentError(const QString &name, const QString &message)
        : AppError(QStringLiteral("Invalid argument (%1): %2").arg(name, message)),
          m_name(name),
          m_reason(message)
    {}
    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }

private:
    QString m_name;
    QString m_reason;
};
