// The coalesced pass moves only the chats that changed; after any sequence of updates its
// rows, their order and the signals that described them must equal a full rebuild.
#include "chat_list_fixture.h"

#include <QRandomGenerator>
#include <algorithm>

using namespace tdjson;

namespace {

constexpr int kFolder = 7;
constexpr qint64 kFirstChat = 1000;
constexpr int kListed = 30; // in the main list from the start
constexpr int kUnlisted = 10; // known to TDLib, admitted when an update names them

QJsonObject positionUpdate(qint64 chatId, const QJsonObject &position)
{
    return {{"@type", "updateChatPosition"}, {"chat_id", chatId}, {"position", position}};
}

// Orders and dates come from small ranges so that ties are common: the date and then the
// id must break them the same way on both paths.
QString someOrder(QRandomGenerator &rng) { return QString::number((1 + rng.bounded(8)) * 100); }

QJsonObject randomUpdate(QRandomGenerator &rng, qint64 &messageId)
{
    const qint64 id = kFirstChat + rng.bounded(kListed + kUnlisted);
    const QJsonObject main = list("chatListMain");
    const QJsonObject archive = list("chatListArchive");
    const QJsonObject folder = list("chatListFolder", kFolder);
    const QJsonObject lists[] = {main, archive, folder};
    switch (rng.bounded(10)) {
    case 0:
        return {{"@type", "updateChatLastMessage"},
                {"chat_id", id},
                {"last_message",
                 message(id, ++messageId, QStringLiteral("m%1").arg(messageId), 1700000000 + rng.bounded(4),
                         userSender(5000 + id))},
                {"positions", QJsonArray{position(main, someOrder(rng), rng.bounded(6) == 0)}}};
    case 1: // reordered, pinned or unpinned, now and then out of the main list
        return positionUpdate(id, position(main, rng.bounded(8) == 0 ? "0" : someOrder(rng), rng.bounded(5) == 0));
    case 2:
        return positionUpdate(id, position(archive, rng.bounded(4) == 0 ? "0" : someOrder(rng)));
    case 3:
        return positionUpdate(id, position(folder, rng.bounded(4) == 0 ? "0" : someOrder(rng)));
    case 4:
        return {{"@type", "updateChatReadInbox"},
                {"chat_id", id},
                {"last_read_inbox_message_id", messageId},
                {"unread_count", rng.bounded(5)}};
    case 5:
        return {{"@type", "updateChatTitle"}, {"chat_id", id}, {"title", QStringLiteral("T%1").arg(rng.bounded(100))}};
    case 6:
        return {{"@type", "updateChatIsMarkedAsUnread"}, {"chat_id", id}, {"is_marked_as_unread", rng.bounded(2) == 1}};
    case 7:
        return {{"@type", "updateChatDraftMessage"},
                {"chat_id", id},
                {"draft_message",
                 QJsonObject{{"@type", "draftMessage"},
                             {"date", 1700000000},
                             {"input_message_text",
                              QJsonObject{{"@type", "inputMessageText"},
                                          {"text",
                                           QJsonObject{{"@type", "formattedText"},
                                                       {"text", QStringLiteral("d%1").arg(rng.bounded(3))},
                                                       {"entities", QJsonArray{}}}}}}}},
                {"positions", QJsonArray{}}};
    case 8:
        return {{"@type", "updateChatRemovedFromList"}, {"chat_id", id}, {"chat_list", lists[rng.bounded(3)]}};
    default:
        return {{"@type", "updateChatAddedToList"}, {"chat_id", id}, {"chat_list", folder}};
    }
}

// Follows a model's row signals on a list of its own, as a view does.
struct RowMirror {
    explicit RowMirror(ChatRowsModel &rows) : rows(rows)
    {
        for (int r = 0; r < rows.count(); ++r)
            ids << rows.chatIdAt(r);
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &rows, [this](const QModelIndex &, int f, int l) {
            for (int r = f; r <= l; ++r)
                ids.insert(r, this->rows.chatIdAt(r));
            checkRecords();
        });
        QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, &rows, [this](const QModelIndex &, int f, int l) {
            ids.remove(f, l - f + 1);
            checkRecords();
        });
        QObject::connect(&rows, &QAbstractItemModel::rowsMoved, &rows,
                         [this](const QModelIndex &, int f, int l, const QModelIndex &, int before) {
                             const int n = l - f + 1;
                             const QList<qint64> moved = ids.mid(f, n);
                             ids.remove(f, n);
                             const int to = before > f ? before - n : before;
                             for (int k = 0; k < n; ++k)
                                 ids.insert(to + k, moved.at(k));
                             checkRecords();
                         });
    }
    // The records read in a signal are those of the rows it describes.
    void checkRecords() const
    {
        const QList<ChatSummaryPtr> records = rows.rows();
        ASSERT_EQ(records.size(), rows.count());
        for (int r = 0; r < rows.count(); ++r)
            ASSERT_EQ(records.at(r)->id, rows.chatIdAt(r));
    }
    ChatRowsModel &rows;
    QList<qint64> ids;
};

class ChatListOrderTest : public ChatListTest, public testing::WithParamInterface<std::pair<quint32, bool>> {
protected:
    void addWorld()
    {
        for (int i = 0; i < kListed + kUnlisted; ++i) {
            const qint64 id = kFirstChat + i;
            // A few groups, whose rows also show the last sender once it is looked up.
            const QJsonObject type = i % 10 == 5 ? basicGroupType(id) : privateType(5000 + id);
            const QJsonObject chatJson
                = chat(id, QStringLiteral("Chat %1").arg(i), type, QJsonArray{mainPosition(10000 - i, i < 2)},
                       message(id, i + 1, QStringLiteral("hello"), 1700000000 + i % 3));
            if (i < kListed)
                world.add(chatJson);
            else
                world.chats.insert(id, chatJson);
            world.users.insert(5000 + id, user(5000 + id, QStringLiteral("U%1").arg(i)));
        }
    }

    // The rows, their order and the published values equal what a full pass makes of the
    // same records: the full pass finds nothing to move, insert, remove or signal.
    void expectSameAsFullRebuild(ChatListViewModel &m, const char *when)
    {
        SCOPED_TRACE(when);
        const QList<qint64> shown = ids(m);
        const QList<qint64> archived = ids(*m.archivedChats());
        const auto a = m.signalCounts();
        const auto b = m.archivedChats()->signalCounts();
        m.resortAll();
        EXPECT_EQ(ids(m), shown);
        EXPECT_EQ(ids(*m.archivedChats()), archived);
        for (const auto &[before, after] :
             {std::pair{a, m.signalCounts()}, std::pair{b, m.archivedChats()->signalCounts()}}) {
            EXPECT_EQ(after.moves, before.moves);
            EXPECT_EQ(after.inserts, before.inserts);
            EXPECT_EQ(after.removals, before.removals);
            EXPECT_EQ(after.dataChanged, before.dataChanged) << "a changed row was not signalled";
        }
    }

    // The order rules, from the records: pins first, then order, date and id, all descending.
    static void expectSorted(const ChatRowsModel &rows, bool archive)
    {
        for (int r = 1; r < rows.count(); ++r) {
            const ChatSummary &x = *rows.at(r - 1);
            const ChatSummary &y = *rows.at(r);
            const auto key = [archive](const ChatSummary &c) {
                return std::tuple{archive ? false : c.isPinned, archive ? c.archiveOrder : c.order, c.lastMessageDate,
                                  c.id};
            };
            ASSERT_GT(key(x), key(y)) << "rows " << r - 1 << " and " << r;
        }
    }
};

} // namespace

TEST_P(ChatListOrderTest, RandomUpdatesKeepTheSameRowsAsAFullRebuild)
{
    const auto [seed, inFolder] = GetParam();
    addWorld();
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == kListed; }));
    // Only the first pass sorted everything; each chat that arrived then was placed alone.
    EXPECT_EQ(m.fullResortCount(), 1);
    // A folder with a few chats, so that its tab exists.
    for (int i = 0; i < 5; ++i)
        push(positionUpdate(kFirstChat + i * 3, position(list("chatListFolder", kFolder), QString::number(100 + i))));
    ASSERT_TRUE(waitUntil([&] { return m.filters()->count() == 2; }));
    settle();
    if (inFolder) {
        m.selectFilterAt(1);
        ASSERT_FALSE(m.isAllFilter());
    }
    expectSameAsFullRebuild(m, "loaded");

    RowMirror shownMirror(m);
    RowMirror archivedMirror(*m.archivedChats());
    const qint64 fullPasses = m.fullResortCount();
    QRandomGenerator rng(seed);
    qint64 messageId = 1 << 20;
    for (int batch = 0; batch < 25; ++batch) {
        // One pass takes several updates, sometimes several of the same chat.
        const int n = 1 + rng.bounded(12);
        for (int i = 0; i < n; ++i)
            push(randomUpdate(rng, messageId));
        settle();
        const std::string when = "seed " + std::to_string(seed) + ", batch " + std::to_string(batch);
        ASSERT_EQ(shownMirror.ids, ids(m)) << when;
        ASSERT_EQ(archivedMirror.ids, ids(*m.archivedChats())) << when;
        if (!inFolder)
            expectSorted(m, false);
        expectSorted(*m.archivedChats(), true);
        expectSameAsFullRebuild(m, when.c_str());
        if (testing::Test::HasFailure())
            return;
    }
    // The updates named their chats: no pass fell back to sorting everything (the checks
    // above ran one full pass a batch).
    EXPECT_EQ(m.fullResortCount(), fullPasses + 25);
    EXPECT_GT(m.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChatListOrderTest,
                         testing::Values(std::pair{1u, false}, std::pair{7u, false}, std::pair{42u, false},
                                         std::pair{3u, true}, std::pair{99u, true}));

// One chat's new message moves its row alone and signals only the roles that changed.
TEST_F(ChatListTest, OneChangedChatMovesOneRowWithItsChangedRoles)
{
    for (int i = 0; i < 6; ++i)
        world.add(
            chat(100 + i, QStringLiteral("Chat %1").arg(i), privateType(900 + i), QJsonArray{mainPosition(1000 - i)}));
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 6; }));
    settle();
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
    // By chat, as the row named when signalled.
    QMap<qint64, QList<int>> roles;
    int changed = 0;
    QObject::connect(&m, &QAbstractItemModel::dataChanged, &m,
                     [&](const QModelIndex &first, const QModelIndex &last, const QList<int> &r) {
                         ++changed;
                         EXPECT_EQ(first, last);
                         QList<int> sorted = r;
                         std::sort(sorted.begin(), sorted.end());
                         roles.insert(m.chatIdAt(first.row()), sorted);
                     });
    push(QJsonObject{{"@type", "updateChatLastMessage"},
                     {"chat_id", 104},
                     {"last_message", message(104, 77, QStringLiteral("news"), 1700000500)},
                     {"positions", QJsonArray{mainPosition(2000)}}});
    push(QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", 101}, {"title", "Renamed"}});
    settle();
    EXPECT_EQ(ids(m), (QList<qint64>{104, 100, 101, 102, 103, 105}));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 4);
    EXPECT_EQ(moved.at(0).at(4).toInt(), 0);
    EXPECT_EQ(changed, 2);
    QList<int> messageRoles{ChatRowsModel::LastMessageTextRole, ChatRowsModel::LastMessageIdRole,
                            ChatRowsModel::LastMessageDateRole, ChatRowsModel::OrderRole};
    std::sort(messageRoles.begin(), messageRoles.end());
    EXPECT_EQ(roles.value(104), messageRoles);
    QList<int> titleRoles{Qt::DisplayRole, ChatRowsModel::TitleRole};
    std::sort(titleRoles.begin(), titleRoles.end());
    EXPECT_EQ(roles.value(101), titleRoles);
}
