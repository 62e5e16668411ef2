#pragma once

#include "chat_message.h"
#include "td_file_ref.h"

#include <QString>
#include <memory>
#include <optional>

// Kind of a chat. bot is set by the chat list for a private chat with a bot.
enum class ChatKind { privateChat, secret, group, channel, bot, unknown };

// One chat as the lists see it. Shared by reference (ChatSummaryPtr); the chat-list model
// changes its fields in place. id, userId and lastMessage never change.
struct ChatSummary {
    ChatSummary(qint64 id_, std::optional<qint64> userId_, ChatMessagePtr lastMessage_)
        : id(id_),
          userId(userId_),
          lastMessage(std::move(lastMessage_))
    {}

    const qint64 id;
    QString title;
    // One-line preview of the last message.
    QString lastMessageText;
    qint64 lastMessageId = 0;
    // Unix seconds.
    qint64 lastMessageDate = 0;
    qint64 unreadCount = 0;
    // Order in the main list; 0 when not there.
    qint64 order = 0;
    bool isMuted = false;
    ChatKind kind = ChatKind::unknown;
    std::optional<TdFileRef> photo;
    // Name shown before the preview; set by the list model.
    std::optional<QString> lastSenderName;
    bool isPinned = false;
    // Order in the archive; 0 when not archived.
    qint64 archiveOrder = 0;
    bool isMarkedAsUnread = false;
    QString draftText;
    // Peer user of a private or secret chat.
    const std::optional<qint64> userId;
    bool isPremium = false;
    bool isBot = false;
    // The peer bot has a main mini app.
    bool hasMainWebApp = false;
    // -1 = none.
    qint64 accentColorId = -1;
    // 0 = none.
    qint64 emojiStatusId = 0;
    bool viewAsTopics = false;
    const ChatMessagePtr lastMessage;
    bool isProxySponsored = false;
    bool isSavedMessages = false;
};

using ChatSummaryPtr = std::shared_ptr<ChatSummary>;
