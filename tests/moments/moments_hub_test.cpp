// The Moments hub's feed hint: which channels count and how many posts they have unread.
#include "moments/moments_hub_model.h"

#include <gtest/gtest.h>

namespace {

// An empty title becomes the id's own, so chat 9 is "Chat 9". The mark is set apart from the
// count, so a chat can be marked with nothing unread.
ChatSummaryPtr chat(qint64 id, ChatKind kind, qint64 unread, bool marked = false, QString title = {})
{
    auto c = std::make_shared<ChatSummary>(id, std::nullopt, nullptr);
    c->kind = kind;
    c->unreadCount = unread;
    c->isMarkedAsUnread = marked;
    c->title = title.isEmpty() ? QStringLiteral("Chat %1").arg(id) : title;
    return c;
}

// Keeps the order of the list, so the comparisons below check places as well as membership.
QList<qint64> idsOf(const QList<ChatSummaryPtr> &chats)
{
    QList<qint64> ids;
    for (const ChatSummaryPtr &c : chats)
        ids << c->id;
    return ids;
}

} // namespace

TEST(MomentsHubHint, CountsUnreadAndMarkedChannelsOfBothListsOnce)
{
    using K = ChatKind;
    // Ids are expected in list order, main before archive. In the second case channel 1 is marked
    // with 0 unread and adds 1, channel 2 adds 3, which makes 4; in the first the group's 5 add
    // nothing.
    const struct {
        const char *name;
        QList<ChatSummaryPtr> main;
        QList<ChatSummaryPtr> archive;
        int count;
        QList<qint64> unread;
    } cases[] = {
        {"nothing unread", {chat(1, K::channel, 0), chat(2, K::group, 5)}, {}, 0, {}},
        {"marked with none counts one", {chat(1, K::channel, 0, true), chat(2, K::channel, 3)}, {}, 4, {1, 2}},
        {"three unread", {chat(1, K::channel, 1), chat(2, K::channel, 2), chat(3, K::channel, 3)}, {}, 6, {1, 2, 3}},
        {"archived channels count", {chat(1, K::channel, 2)}, {chat(9, K::channel, 5)}, 7, {1, 9}},
        {"only channels", {chat(1, K::privateChat, 4), chat(2, K::bot, 1), chat(3, K::secret, 1)}, {}, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MomentsHubModel::Hint hint = MomentsHubModel::hintOf(MomentsHubModel::allChannels(c.main, c.archive));
        EXPECT_EQ(hint.newPostCount, c.count);
        EXPECT_EQ(idsOf(hint.unreadChannels), c.unread);
    }
    // A chat in both lists keeps its first place and its last record.
    const QList<ChatSummaryPtr> all = MomentsHubModel::allChannels(
        {chat(1, K::channel, 0), chat(2, K::channel, 0)}, {chat(1, K::channel, 6, false, QStringLiteral("Later"))});
    EXPECT_EQ(idsOf(all), (QList<qint64>{1, 2}));
    EXPECT_EQ(all.first()->title, "Later");
    // Chat 1 has 0 unread in the main list and 6 in the archive: a total of 6 shows that the
    // archive's record was used, and once.
    EXPECT_EQ(MomentsHubModel::hintOf(all).newPostCount, 6);
}
