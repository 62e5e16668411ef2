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

} // namespace ForumTopics
