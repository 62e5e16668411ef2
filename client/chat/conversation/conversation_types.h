#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/td_file_ref.h"

#include <QMetaType>
#include <QString>
#include <optional>

// The menu button of a private chat with a bot.
struct BotMenuInfo {
    Q_GADGET
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(bool isWebApp READ isWebApp)
public:
    // botMenuButton, botMenuButtonCommands or botMenuButtonDefault.
    QString type;
    QString text;
    // The web app address; empty when none.
    QString url;

    bool isWebApp() const { return type == QLatin1StringView("botMenuButton") && !url.isEmpty(); }
    bool operator==(const BotMenuInfo &) const = default;
};

// One command of a bot.
struct BotCommandOption {
    Q_GADGET
    Q_PROPERTY(QString command MEMBER command)
    Q_PROPERTY(QString description MEMBER description)
public:
    // Never blank.
    QString command;
    QString description;
    bool operator==(const BotCommandOption &) const = default;
};

// One topic of a forum chat.
struct ForumTopicOption {
    Q_GADGET
    Q_PROPERTY(qint64 topicId MEMBER topicId)
    Q_PROPERTY(QString name MEMBER name)
    // As text, empty for none: a number in QML cannot hold every 64-bit id.
    Q_PROPERTY(QString iconCustomEmojiId READ iconCustomEmojiIdText)
    Q_PROPERTY(qint64 iconColor MEMBER iconColor)
public:
    // Never 0.
    qint64 topicId = 0;
    QString name;
    // 0 = none.
    qint64 iconCustomEmojiId = 0;
    // RGB; 0 = none.
    qint64 iconColor = 0;
    QString iconCustomEmojiIdText() const { return iconCustomEmojiId ? QString::number(iconCustomEmojiId) : QString(); }
    bool operator==(const ForumTopicOption &) const = default;
};

// A resolved sender of the open chat: user ids are positive, chat senders are not.
struct ChatSenderInfo {
    QString name;
    std::optional<TdFileRef> photo;
    MemberRole role = MemberRole::member;
    std::optional<QString> title;
    bool isPremium = false;
    qint64 accentColorId = -1;
    qint64 emojiStatusId = 0;
};

// One person or chat that added a reaction.
struct MessageReactionUser {
    QString name;
    std::optional<TdFileRef> photo;
    // Unix seconds; 0 when unknown.
    qint64 date = 0;
};

// What one sender is doing in the chat right now.
struct ChatActionInfo {
    // Empty until the sender is resolved.
    QString senderName;
    // The chat action's "@type".
    QString actionType;
};

Q_DECLARE_METATYPE(BotMenuInfo)
Q_DECLARE_METATYPE(BotCommandOption)
Q_DECLARE_METATYPE(ForumTopicOption)
