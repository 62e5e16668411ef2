#pragma once

#include <QJsonObject>
#include <QtGlobal>

class WorldBuilder;

namespace world {
// The root posts of the standard world's forum (kHubChat), for tests that name them.
constexpr int kHubPostCount = 5;
// The General topic's welcome post, with three comments, one of them a sticker.
constexpr int kHubWelcomeCommentCount = 3;
} // namespace world

// The posts, comments and inline buttons of a forum whose topics 1 (General), 2 (Releases)
// and 3 (Help) exist, dated before endDate (the last one at endDate).
void addForumPosts(WorldBuilder &b, qint64 chatId, int endDate);

// The standard world with one more forum of topicCount topics and postCount root posts
// spread over them, for benchmarks (chat id: world::kBenchForumChat).
QJsonObject forumBenchWorld(int topicCount, int postCount);
namespace world {
constexpr qint64 kBenchForumChat = -1000000000000LL - 3900;
}

// The standard world with a second forum (world::kGuildForumChat: topics 1 Critique, 2 Tools,
// 3 Jobs, muted, marked as unread) and unread counts on the topics of both forums: the
// hub's Releases 4 and Help 12; the guild's Tools 2. guildLeft: the guild stays listed but
// the user has left it.
QJsonObject forumFeedWorld(bool guildLeft = false);
namespace world {
constexpr qint64 kGuildForumChat = -1000000000000LL - 3901;
}
