#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/td_file_ref.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One topic of a forum as its post feed lists it.
struct ForumTopic {
    qint64 id = 0;
    QString name;
    // The topic's last message, or one made from the topic itself; never null.
    ChatMessagePtr lastMessage;
    bool isPinned = false;
    bool isMuted = false;
    qint64 iconCustomEmojiId = 0;
    // 0xRRGGBB; nothing for no colour.
    std::optional<quint32> iconColor;
};

// One topic as the topic browser lists it.
struct ForumTopicEntry {
    qint64 id = 0;
    QString name;
    // Null when the topic has none.
    ChatMessagePtr lastMessage;
    qint64 unreadCount = 0;
    bool isMuted = false;
    qint64 iconCustomEmojiId = 0;
    std::optional<quint32> iconColor;
    qint64 order = 0;
};

// A resolved post sender.
struct TopicSenderInfo {
    QString title;
    std::optional<TdFileRef> photo;
};

// Reading forum topics and their root posts from TDLib's answers.
namespace ForumTopics {

// The topic of a "forumTopic" object; nothing for a topic that is not listed (a service
// last message, no usable id). topicTitle: the name of a topic that has none.
std::optional<ForumTopic> parse(const QJsonObject &topic, qint64 chatId, const QString &topicTitle);
// The topics of a "forumTopics" answer, newest last message first.
QList<ForumTopic> parseList(const QJsonObject &answer, qint64 chatId, const QString &topicTitle);
// The root posts of a history answer: no service messages, no replies, newest first.
QList<ChatMessagePtr> rootPosts(const QJsonObject &answer);
// Newest first, stable for equal dates.
void sortNewestFirst(QList<ChatMessagePtr> &messages);

// The browser's entry of a "forumTopic" object; nothing without a topic id (or with 0).
std::optional<ForumTopicEntry> parseEntry(const QJsonObject &topic, const QString &topicTitle);
// The entries of a "forumTopics" answer: highest order first, then newest last message.
QList<ForumTopicEntry> parseEntries(const QJsonObject &answer, const QString &topicTitle);

// The requests for a forum's topics and a topic's history (the thread form is the fallback
// where the topic form fails).
QJsonObject topicsRequest(qint64 chatId, int limit);
QJsonObject historyRequest(qint64 chatId, qint64 topicId, int limit);
QJsonObject threadHistoryRequest(qint64 chatId, qint64 topicId, int limit);

} // namespace ForumTopics
