#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/chat_summary.h"

#include <QList>
#include <QString>
#include <optional>

// One root post of the feed across forums: the forum, its topic and the post.
struct TopicFeedPost {
    ChatSummaryPtr chat;
    QString topicName;
    qint64 threadId = 0;
    ChatMessagePtr message;
};

// The per-account store of the feed's newest posts, so that the feed shows them at once:
// a JSON list of plain text and counts under "topicChannels.feed.v1.<slot>".
namespace TopicFeedCache {

constexpr int kLimit = 120;

// The preference key of an account slot.
QString key(int slot);
// The text of the first kLimit posts, keys in their fixed order; empty for no post.
QString encode(const QList<TopicFeedPost> &posts);
// The posts of a stored text in stored order. Nothing when the text cannot be used as a
// whole (not JSON, not a list, a text field of another type); entries that miss a required
// field are skipped.
std::optional<QList<TopicFeedPost>> decode(const QString &text);

} // namespace TopicFeedCache
