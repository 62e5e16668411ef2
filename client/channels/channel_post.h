#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/chat_summary.h"
#include "tdlib/message_text_entity.h"
#include "tdlib/td_file_ref.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The discussion thread of a channel post: the discussion chat and the thread's root there.
struct ChannelPostThreadTarget {
    qint64 chatId = 0;
    qint64 messageThreadId = 0;
    bool operator==(const ChannelPostThreadTarget &) const = default;
};

// One comment of a post's discussion thread.
struct ChannelPostComment {
    qint64 chatId = 0;
    qint64 messageId = 0;
    QString authorName;
    // Trimmed; entities only when trimming moved nothing.
    QString text;
    QList<MessageTextEntity> entities;
    std::optional<TdFileRef> authorPhoto;
    qint64 date = 0;
    std::optional<qint64> replyToMessageId;
    qint64 reactionCount = 0;
};

// One entry of the channel feed: a post, or an album of posts shown as one.
struct ChannelPost {
    ChannelPost(ChatSummaryPtr chat_, ChatMessagePtr message_)
        : chat(std::move(chat_)),
          message(message_),
          messages{std::move(message_)}
    {}

    ChatSummaryPtr chat;
    // An album's newest message.
    ChatMessagePtr message;
    // Every message of the entry; an album's in ascending (date, id) order.
    QList<ChatMessagePtr> messages;
    // Filled in by hydration.
    std::optional<ChannelPostThreadTarget> threadTarget;
    std::optional<QString> authorName;
    std::optional<TdFileRef> authorPhoto;
    // None: not loaded; empty: loaded with nobody named.
    std::optional<QStringList> likeNames;
    std::optional<QList<ChannelPostComment>> comments;
};

using ChannelPostPtr = std::shared_ptr<ChannelPost>;

// The rules of the feed's entries, shared by the feed, its search and the post detail.
namespace ChannelPosts {

constexpr int kTimelineLimit = 500;

// Signed by the channel itself: such a post shows no author.
bool isSelfPost(const ChannelPost &post);
// Sum of the counts of every reaction of the message.
qint64 reactionTotal(const ChatMessage &message);
// "chat:album" for a photo or video of an album; empty otherwise.
QString albumKey(const ChannelPost &post);
// Albums as one entry each, at the place of the album's newest post.
QList<ChannelPostPtr> groupAlbums(const QList<ChannelPostPtr> &posts);
// "post-<chat>-<message>".
QString postKey(const ChannelPost &post);
// A fresh page merged into a channel's posts (newest first): each incoming post takes over
// what hydration knew of the post it replaces while that still holds; nothing is removed.
QList<ChannelPostPtr> merge(const QList<ChannelPostPtr> &present, const QList<ChannelPostPtr> &incoming);
// All channels' posts newest first, albums grouped, at most kTimelineLimit entries.
QList<ChannelPostPtr> timeline(const QList<QList<ChannelPostPtr>> &channels);

// A text that is only a bracketed content placeholder ("[Image]") counts as none.
bool isPlaceholder(const QString &trimmed);
// The message whose text the entry shows (an album's caption may sit on any message).
ChatMessagePtr displayTextMessage(const ChannelPost &post);
// The like line under a post; "" for no likes.
QString likeText(qint64 total, const std::optional<QStringList> &names);
// The one-line preview of a quoted message.
QString replyPreview(const ChatMessage &message);
// A comment's shown text: trimmed, empty for a placeholder.
QString commentText(const ChatMessage &message);
// Whether the text's entities survive trimming.
bool keepsEntities(const QString &text);

// The comment thread of a post detail, as shown: roots in order, each followed by the
// replies grouped under it; a reply to a reply carries the answered author.
struct CommentRow {
    ChannelPostComment comment;
    bool isReply = false;
    // The author a reply to a reply answers; empty otherwise.
    QString answers;
};
QList<CommentRow> commentThread(const QList<ChannelPostComment> &comments, qint64 postMessageId, qint64 threadRootId);

} // namespace ChannelPosts
