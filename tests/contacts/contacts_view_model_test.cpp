// The contacts model over the scripted world: the four lists and their membership filter,
// loading in batches, the bots met in private chats, and the chat updates it follows.
#include "contacts_fixture.h"
#include "conversation_world.h"
#include "support/decoy_lock.h"

#include "tdlib/account_session.h"

#include <QJsonDocument>
#include <functional>

namespace {

QList<qint64> idsOf(const PersonRows *rows) { return rows->ids(); }

// With 350 extra people on top of the standard world's 11, the world holds 361, more than the
// limit of 300, so loading has to stop with contacts left over.
class ManyContactsTest : public ContactsTest {
protected:
    int extraContacts() const override { return 350; }
};

class NoContactsTest : public ContactsTest {
protected:
    // Builds the world directly, so extraContacts plays no part. Inserting under an existing key
    // replaces its value: the contact list becomes empty while the rest of the world, chats
    // included, stays.
    QJsonObject world() override
    {
        QJsonObject w = contactsWorld(0);
        w.insert(QStringLiteral("contacts"), QJsonArray());
        return w;
    }
};

} // namespace

TEST_F(ContactsTest, TheFourListsHoldWhatTheUserBelongsTo)
{
    ContactsViewModel &m = loadContacts();
    // Contacts: people only, sorted by lower-cased name; the bot contact is among the bots.
    const QStringList people = names(m.contacts());
    // 3 + 8 + 30 = 41: the 11 people among the standard world's contacts and the 30 that
    // extraContacts adds by default.
    EXPECT_EQ(people.size(), 3 + 8 + 30);
    QStringList lowered;
    for (const QString &n : people)
        lowered << n.toLower();
    // The expected order is made from the shown names themselves: a sorted copy equals the
    // original only if the list was in order already. QString compares by code unit and not by
    // locale, so the list must sort the same way.
    QStringList sorted = lowered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(lowered, sorted);
    EXPECT_FALSE(idsOf(m.contacts()).contains(world::kQuizBot));
    EXPECT_TRUE(people.contains(QStringLiteral("Анна Иванова")));
    EXPECT_TRUE(people.contains(QStringLiteral("محمد العلي")));
    EXPECT_TRUE(people.contains(QStringLiteral("🦊 Fox")));
    // Letter case does not count: "ama M…" comes before "Ama O…", though "A" sorts before "a".
    const qsizetype lower = people.indexOf(QStringLiteral("ama Mensah"));
    const qsizetype upper = people.indexOf(QStringLiteral("Ama Owusu"));
    // indexOf gives -1 for a missing name, and -1 is less than any found index, so without these
    // two checks a missing "ama Mensah" would pass the comparison below.
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    EXPECT_LT(lower, upper);

    // Bots: the contact that is a bot and the bots met in private chats, with the bots' label.
    EXPECT_EQ(idsOf(m.bots()), (QList<qint64>{world::kHelperBot, world::kArcadeBot, world::kQuizBot}));
    // The row carries the string's key and not its text; the screen test finds the translation of
    // the same key in the row's second line.
    for (const PersonRow &bot : m.bots()->rows())
        EXPECT_EQ(bot.subtitle, QStringLiteral("chatsSearchBots"));

    // Groups and channels of both lists, without the left, banned, unjoined and secret ones.
    const QList<qint64> groups = idsOf(m.groups());
    const QList<qint64> channels = idsOf(m.channels());
    for (qint64 id :
         {world::kHikersChat, world::kFamilyChat, world::kRustChat, world::kDesignChat, world::kBookClubChat})
        EXPECT_TRUE(groups.contains(id)) << id;
    for (qint64 id : {world::kNewsChat, world::kPhotoChannelChat, world::kOldNewsChat})
        EXPECT_TRUE(channels.contains(id)) << id;
    // Each id is looked for in both lists, so a chat that should be left out is also noticed when
    // it was filed under the other kind.
    for (qint64 id : {world::kFormerChat, world::kBannedChat, world::kSponsorChat, world::kPublicTechChat,
                      world::kDanaSecretChat, world::kDanaChat}) {
        EXPECT_FALSE(groups.contains(id)) << id;
        EXPECT_FALSE(channels.contains(id)) << id;
    }
    EXPECT_EQ(names(m.groups()).size(), groups.size());
}

TEST_F(ManyContactsTest, ContactsArriveInBatchesOfFortyUpToThreeHundred)
{
    ContactsViewModel &m = makeContacts();
    // The changed signal also reports things other than contacts, so a count is recorded only when
    // it differs from the last one. The two lists grow together: loading.at(i) is the loading
    // state at the moment counts.at(i) was first seen.
    QList<int> counts;
    QList<bool> loading;
    QObject::connect(&m, &ContactsViewModel::changed, [&] {
        const int shown = m.contacts()->count();
        if (counts.isEmpty() || counts.last() != shown) {
            counts << shown;
            loading << m.loadingContacts();
        }
    });
    // The connection is in place before loading starts, so the notification that comes before any
    // contact is recorded as the 0 from which the growth is counted.
    m.appear();
    ASSERT_TRUE(waitUntil([&] { return !m.loadingContacts() && m.chatsPrefetched(); }));
    settle();
    // The standard world's 11 contacts, then 289 of the 350 new ones; the bot contact comes
    // after them and is never asked for.
    EXPECT_EQ(m.contacts()->count(), ContactsViewModel::kContactLimit);
    EXPECT_EQ(idsOf(m.bots()), (QList<qint64>{world::kHelperBot, world::kArcadeBot}));
    // Keeps first() and the loop below off a list that is too short. The exact length, a 0
    // followed by eight batches, is settled by the comparison of growth.
    ASSERT_GE(counts.size(), 8);
    EXPECT_EQ(counts.first(), 0);
    QList<int> growth;
    for (qsizetype i = 1; i < counts.size(); ++i) {
        // The first batch ends the loading state.
        EXPECT_FALSE(loading.at(i)) << i;
        growth << counts.at(i) - counts.at(i - 1);
    }
    // Seven batches of 40 make 280, and the last is cut to 20 so that the total stops at 300: the
    // counts run 0, 40, 80 and so on to 280, then 300.
    EXPECT_EQ(growth, (QList<int>{40, 40, 40, 40, 40, 40, 40, 20}));
}

TEST_F(NoContactsTest, NoContactsEndsLoadingWithEmptyLists)
{
    ContactsViewModel &m = loadContacts();
    EXPECT_EQ(m.contacts()->count(), 0);
    EXPECT_FALSE(m.loadingContacts());
    // An empty answer has to end the loading just as a full one does, or the segment would go on
    // spinning for rows that never come.
    m.setSegment(0);
    EXPECT_FALSE(m.showsSpinner());
    EXPECT_EQ(m.emptyKey(), QStringLiteral("contactsNoContacts"));
}

TEST_F(ContactsTest, SegmentsShowSpinnerListOrEmptyStateAndTheDecoyShowsNothing)
{
    // Nothing answers yet: every segment shows its spinner.
    fake.neverAnswer(QStringLiteral("getContacts"));
    fake.neverAnswer(QStringLiteral("getChats"));
    fake.neverAnswer(QStringLiteral("loadChats"));
    // The three requests were silenced before the model existed, so no segment can finish loading
    // while the loop looks at it.
    ContactsViewModel &m = makeContacts();
    m.appear();
    for (int segment : {0, 1, 2, 3}) {
        m.setSegment(segment);
        EXPECT_TRUE(m.showsSpinner()) << segment;
    }
    bool decoy = true;
    m.setDecoyReader([&decoy] { return decoy; });
    // In the decoy state the bots segment gives the contacts key. Its own key, contactsNoBots,
    // comes back below once the decoy is off.
    const struct {
        int segment;
        const char *key;
    } decoyKeys[] = {
        {0, "contactsNoContacts"}, {1, "contactsNoGroupChats"}, {2, "contactsNoChannels"}, {3, "contactsNoContacts"}};
    for (const auto &c : decoyKeys) {
        m.setSegment(c.segment);
        // The decoy gives a null pointer and not an empty list, so users of shownRows have to
        // allow for null.
        EXPECT_EQ(m.shownRows(), nullptr);
        EXPECT_FALSE(m.showsSpinner());
        EXPECT_EQ(m.emptyKey(), QLatin1StringView(c.key));
    }
    // The reader returns this variable, captured by reference. After the change, refreshDecoy has
    // the model take the new state into account.
    decoy = false;
    m.refreshDecoy();
    m.setSegment(3);
    // The requests are still unanswered here. Even so, shownRows gives the bots list and emptyKey
    // the segment's own key, so neither depends on loading having ended.
    EXPECT_EQ(m.shownRows(), m.bots());
    EXPECT_EQ(m.emptyKey(), QStringLiteral("contactsNoBots"));
}

TEST_F(ContactsTest, TitleUpdatesResortListedChatsOnly)
{
    ContactsViewModel &m = loadContacts();
    const QList<qint64> before = idsOf(m.groups());
    // Created after loading, so it counts only what the title updates below cause.
    QSignalSpy changes(&m, &ContactsViewModel::changed);
    // Not listed: nothing changes.
    push(QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", world::kFormerChat}, {"title", "Aaa"}});
    // A change that must not come cannot be waited for. Settling gives the update time to be
    // handled before the count is compared with 0.
    settle();
    EXPECT_EQ(changes.count(), 0);
    // Listed: the row moves to its new place and keeps its id.
    push(QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", before.last()}, {"title", "0 first"}});
    settle();
    // Digits sort before letters, so "0 first" takes the last row to the top. The unchanged size
    // below shows that the row was moved and not added a second time.
    EXPECT_EQ(idsOf(m.groups()).first(), before.last());
    EXPECT_EQ(names(m.groups()).first(), QStringLiteral("0 first"));
    EXPECT_EQ(idsOf(m.groups()).size(), before.size());
}

TEST_F(ContactsTest, ATitleUpdateMovesOneRowToWhereAFullSortPutsIt)
{
    ContactsViewModel &m = loadContacts();
    // The steps address rows 0, 1, 2 and the last one; with at least four rows these are four
    // different places.
    ASSERT_GE(m.groups()->count(), 4);
    // The spies sit on the list model, because the kind of signal matters here: a new title may
    // cause at most one move and exactly one data change, and no insertion, removal or reset.
    QSignalSpy moves(m.groups(), &QAbstractItemModel::rowsMoved);
    QSignalSpy edits(m.groups(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(m.groups(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(m.groups(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(m.groups(), &QAbstractItemModel::modelReset);
    // One retitling: the row to take, how the new title is made from the present one, and whether
    // the row has to keep its place.
    struct Step {
        const char *what;
        int row; // -1: the last
        std::function<QString(const QString &)> retitle;
        bool stays;
    };
    // Makes a retitling that ignores the present title and gives a fixed one; the other steps in
    // the table derive the new title from the old.
    const auto to = [](const char *title) { return [title](const QString &) { return QString::fromUtf8(title); }; };
    const Step steps[] = {
        {"last row up to the top", -1, to("0 top"), false},
        {"first row down to the end", 0, to("zzz end"), false},
        {"a middle row to its own place", 1, [](const QString &name) { return name + u'!'; }, true},
        {"only its case changes", 2, [](const QString &name) { return name.toUpper(); }, true},
        // Equal titles: the lower id first, whichever row came from where.
        {"equal title, from above", 0, to("Same"), false},
        {"equal title, from below", -1, to("same"), false},
        {"equal title, the third", 1, to("SAME"), false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Row and id are read afresh in each step, because the steps before it have reordered the
        // list. The id is then what finds the row again after its move.
        const int row = step.row < 0 ? m.groups()->count() - 1 : step.row;
        const qint64 id = m.groups()->ids().at(row);
        const QString title = step.retitle(m.groups()->rows().at(row).name);
        const qsizetype movesBefore = moves.count();
        const qsizetype editsBefore = edits.count();
        push(QJsonObject{{"@type", "updateChatTitle"}, {"chat_id", id}, {"title", title}});
        settle();
        // groupList serves as the reference order. The rows, which were moved one at a time, must
        // match it in both ids and titles.
        QList<qint64> sorted;
        QStringList titles;
        for (const ChatSummaryPtr &c : m.groupList()) {
            sorted << c->id;
            titles << c->title;
        }
        EXPECT_EQ(m.groups()->ids(), sorted);
        EXPECT_EQ(names(m.groups()), titles);
        EXPECT_EQ(m.groups()->rows().at(m.groups()->rowOf(id)).name, title);
        // Counted from the start of the step: a row that keeps its place gives no move and one
        // edit, a row that travels gives one of each.
        EXPECT_LE(moves.count() - movesBefore, 1);
        EXPECT_EQ(edits.count() - editsBefore, 1);
        // The other steps do not demand a move, since the row could already stand where its new
        // title belongs; the comparison with groupList covers them.
        if (step.stays) {
            EXPECT_EQ(m.groups()->rowOf(id), row);
        }
    }
    // Covers all seven steps at once. No count can be negative, so a sum of 0 means that each of
    // the three is 0.
    EXPECT_EQ(inserts.count() + removals.count() + resets.count(), 0);
}

TEST_F(ContactsTest, ALeftChatGoesAndABurstOfUpdatesIsLookedUpOnce)
{
    ContactsViewModel &m = loadContacts();
    ASSERT_TRUE(idsOf(m.groups()).contains(world::kHikersChat));
    // Loading may have sent getChat itself, so the number sent so far is the baseline and not 0.
    const qsizetype getChatsBefore = sent("getChat").size();
    QSignalSpy changes(&m, &ContactsViewModel::changed);
    // A burst of position updates for chats the account knows: no getChat, one notification.
    // Queued at once, so that a busy machine cannot spread the burst over two frames.
    QList<QByteArray> burst;
    // 50 rounds for 3 chats make 150 updates. The order runs from 1000 to 1049, so each update of
    // a chat differs from the one before it and cannot be passed over as a repeat. It is sent as a
    // string, the form TDLib's JSON uses for 64-bit integers.
    for (int i = 0; i < 50; ++i) {
        for (qint64 id : {world::kRustChat, world::kNewsChat, world::kDesignChat})
            burst << QJsonDocument(QJsonObject{{"@type", "updateChatPosition"},
                                               {"@client_id", client->activeClientId()},
                                               {"chat_id", id},
                                               {"position",
                                                QJsonObject{{"@type", "chatPosition"},
                                                            {"list", QJsonObject{{"@type", "chatListMain"}}},
                                                            {"order", QString::number(1000 + i)},
                                                            {"is_pinned", false}}}})
                         .toJson(QJsonDocument::Compact);
    }
    fake.pushRawBatch(burst);
    ASSERT_TRUE(waitUntil([&] { return changes.count() > 0; }));
    // The wait ends at the first notification. Settling gives a second one time to show up before
    // the count is compared with 1.
    settle();
    EXPECT_EQ(sent("getChat").size(), getChatsBefore);
    EXPECT_EQ(changes.count(), 1);

    awaitTask(client->query(QJsonObject{{"@type", "leaveChat"}, {"chat_id", world::kHikersChat}}));
    // The answer to leaveChat does not prove that the list has followed, so the row's
    // disappearance is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return !idsOf(m.groups()).contains(world::kHikersChat); }));
}

TEST_F(ContactsTest, AnExhaustedMainListStopsItsPagingButTheArchiveIsStillPaged)
{
    // Answers by list: the main one gets error 404, with which TDLib says that there are no more
    // chats to load, and any other list gets ok however often it is asked.
    fake.respond(QStringLiteral("loadChats"), [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (r.value("chat_list").toObject().value("@type").toString() == "chatListMain")
            return QJsonObject{{"@type", "error"}, {"code", 404}, {"message", "Not Found"}};
        return QJsonObject{{"@type", "ok"}};
    });
    ContactsViewModel &m = loadContacts();
    int main = 0;
    int archive = 0;
    // The conditional picks one of the two counters itself, not a copy of it, so the addition
    // lands in main or archive. Whatever is not the main list counts as archive.
    for (const FakeTdRequest &r : sent("loadChats"))
        (r.request.value("chat_list").toObject().value("@type").toString() == "chatListMain" ? main : archive) += 1;
    EXPECT_EQ(main, 1);
    // The archive never reports its end in this script, so the limit on passes is what stops its
    // paging. One 404 is enough for the main list.
    EXPECT_EQ(archive, ContactsViewModel::kListPasses);
    EXPECT_FALSE(m.loadingChats());
}

TEST_F(ContactsTest, AModelGoneWhileRequestsAreInFlightIsLeftAlone)
{
    // The answers are held back so that they are still on their way when the model is destroyed
    // below.
    fake.delay(QStringLiteral("getContacts"), 50);
    fake.delay(QStringLiteral("getChats"), 50);
    ContactsViewModel &m = makeContacts();
    m.appear();
    contacts.reset();
    testers.clear();
    // The answers arrive for nobody.
    waitUntil([&] { return sent("getChats").size() >= 2; });
    settle();
    // Reaching this line is the result. The late answers have no visible effect to compare; one
    // that touched the destroyed model could crash the test before this point.
    SUCCEED();
}

TEST_F(ContactsTest, TheAppLocksDecoyStateEmptiesEverySegment)
{
    ContactsViewModel &m = loadContacts();
    ASSERT_NE(m.shownRows(), nullptr);
    // No reader is set here, unlike in the segment test, so the model has to follow the app's lock
    // by itself.
    DecoyLock decoy;
    QSignalSpy shown(&m, &ContactsViewModel::shownChanged);
    decoy.enter();
    EXPECT_TRUE(m.decoyActive());
    // The model has to announce the change without a call to refreshDecoy; a view listening to
    // shownChanged would otherwise keep its old rows.
    EXPECT_GE(shown.size(), 1);
    for (int segment : {0, 1, 2, 3}) {
        m.setSegment(segment);
        EXPECT_EQ(m.shownRows(), nullptr) << segment;
    }
    decoy.leave();
    m.setSegment(0);
    EXPECT_FALSE(m.decoyActive());
    EXPECT_NE(m.shownRows(), nullptr);
}
