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
