#pragma once

#include <QObject>
#include <QString>
#include <optional>

// One signed-in account as the account list shows it.
struct AccountSummary {
    Q_GADGET
    // Account slot.
    Q_PROPERTY(int slot MEMBER slot)
    // The account's user id.
    Q_PROPERTY(qint64 userId MEMBER userId)
    // Display name, never empty.
    Q_PROPERTY(QString name MEMBER name)
    // Formatted phone number.
    Q_PROPERTY(QString phone MEMBER phone)
    // Local path of the small profile photo; empty when there is none.
    Q_PROPERTY(QString photoPath READ photoPathOrEmpty)
    // Unread chats of the account.
    Q_PROPERTY(int unreadChatCount MEMBER unreadChatCount)
    // Unread messages of the account.
    Q_PROPERTY(int unreadMessageCount MEMBER unreadMessageCount)
public:
    int slot = 0;
    qint64 userId = 0;
    QString name;
    QString phone;
    std::optional<QString> photoPath;
    int unreadChatCount = 0;
    int unreadMessageCount = 0;

    QString photoPathOrEmpty() const { return photoPath.value_or(QString()); }
    bool operator==(const AccountSummary &) const = default;
};
