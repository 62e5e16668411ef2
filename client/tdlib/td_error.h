#pragma once

#include <QJsonObject>
#include <QString>
#include <stdexcept>

// A TDLib "error" answer to an awaited request.
class TdError : public std::runtime_error {
public:
    TdError(int code, QString message);
    static TdError fromObject(const QJsonObject &error);

    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    // "TDLib error <code>: <message>"
    QString toString() const;

private:
    int m_code;
    QString m_message;
};

// The text shown or logged for a failure: an app error's message, a TDLib error as
// "TDLib error <code>: <message>", a channel failure's code and message, else what() says.
QString failureText(const std::exception &error);

// Unread counters of one account's main chat list.
struct TdUnreadCounts {
    int chatCount = 0;
    int messageCount = 0;

    static constexpr TdUnreadCounts zero() { return {}; }
    TdUnreadCounts withChatCount(int n) const { return {n, messageCount}; }
    TdUnreadCounts withMessageCount(int n) const { return {chatCount, n}; }
    bool operator==(const TdUnreadCounts &) const = default;
};
