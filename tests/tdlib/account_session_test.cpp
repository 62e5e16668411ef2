/*
 * Exercises an AccountSession against a scripted TDLib client, covering both ways data enters its
 * stores: updates that are pushed in, and lookups that send a request when an entity is not yet
 * held. The first test feeds updates to a session by hand and compares the signals that come out;
 * the others use the session the client owns, reached through AccountSession::of. The fixture
 * resets the shared fake and loads a standard world before each test, so request counts and
 * scripted answers start afresh. Lookups return tasks, which the tests often start together and
 * await later to see how overlapping requests behave.
 */
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/account_session.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Change = ChatStore::Change;

// extra is taken by value, so the caller's object stays untouched. id and first_name are inserted
// last and replace keys of the same name in extra.
QJsonObject user(qint64 id, const QString &first, QJsonObject extra = {})
{
    extra.insert("id", id);
    extra.insert("first_name", first);
    return td::obj("user", extra);
}

// The chat starts with an empty positions array, so a position found in the store later must have
// come from an update.
QJsonObject chat(qint64 id, const QString &title, QJsonObject type)
{
    return td::obj("chat", {{"id", id}, {"title", title}, {"type", type}, {"positions", QJsonArray()}});
}

// Every signal of the session's stores, as "store:id[:change]".
class ChangeLog {
public:
    // The log must outlive no move or copy: the lambdas hold its address. The QObject member
    // already rules out copying, and as the receiver of the connections it ends them when the log
    // is destroyed.
    explicit ChangeLog(AccountSession &session)
    {
        auto add = [this](QString entry) { entries << entry; };
        QObject::connect(&session.users(), &UserStore::userChanged, &context,
                         [add](qint64 id) { add("user:" + QString::number(id)); });
        QObject::connect(&session.users(), &UserStore::userStatusChanged, &context,
                         [add](qint64 id) { add("status:" + QString::number(id)); });
        QObject::connect(&session.chats(), &ChatStore::chatChanged, &context, [add](qint64 id, Change change) {
            add("chat:" + QString::number(id) + ":" + QString::number(static_cast<int>(change)));
        });
        QObject::connect(&session.basicGroups(), &BasicGroupStore::basicGroupChanged, &context,
                         [add](qint64 id) { add("basicGroup:" + QString::number(id)); });
        QObject::connect(&session.supergroups(), &SupergroupStore::supergroupChanged, &context,
                         [add](qint64 id) { add("supergroup:" + QString::number(id)); });
        QObject::connect(&session.files(), &FileStore::fileChanged, &context,
                         [add](qint64 id) { add("file:" + QString::number(id)); });
    }
    // Empties the log while returning it, so the next call reports just what was emitted since
    // this one.
    QStringList take() { return std::exchange(entries, {}); }

private:
    QObject context;
    QStringList entries;
};

// Must build the same text as the chatChanged handler in ChangeLog, since the two are compared as
// strings. The change appears as its enum number.
QString chatChange(qint64 id, Change change)
{
    return "chat:" + QString::number(id) + ":" + QString::number(static_cast<int>(change));
}

class AccountSessionTest : public testing::Test {
protected:
    // Order matters: the fake is cleared and given its world before the client starts, because the
    // client's first requests are answered from it. If the final wait fails, the test body is
    // skipped but TearDown still runs, and client is already set by then.
    void SetUp() override
    {
        fakeTd().reset();
        fakeTd().world().load(standardWorld());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // Signed in: the world serves its requests.
        ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForActiveSlot().messageCount > 0; }));
    }
    // The client is shut down before the fake is reset, so it is not left running against a
    // cleared world.
    void TearDown() override
    {
        client->shutdown();
        fakeTd().reset();
    }
    // Counts the recorded getUser requests for one user, so requests for other users don't disturb
    // the totals. Each comparison adds 1 or 0.
    int getUserRequests(qint64 id) const
    {
        int n = 0;
        for (const FakeTdRequest &r : fakeTd().requestsOf("getUser"))
            n += r.request.value("user_id").toInteger() == id;
        return n;
    }

    // A fresh directory for each test, removed with the fixture. As members are destroyed in
    // reverse order, client goes first, while the directory and prefs still exist.
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
};

} // namespace

// Each update reaches its store once and says what changed; updates of unknown entities and
// of other kinds change nothing.
TEST_F(AccountSessionTest, UpdatesBecomeTypedChanges)
{
    // Built directly instead of through AccountSession::of, so the test can hand it updates
    // through ingest without pushing them through the client.
    AccountSession session(*client, 1);
    ChangeLog log(session);
    const QJsonObject basicType = td::obj("chatTypeBasicGroup", {{"basic_group_id", 7}});
    const QJsonObject mainList = td::chatListMain();
    // The cases run in order on one session and build on each other. The status case for user 1
    // needs the user added before it, and the chat cases need chat -7 from the "new chat" case.
    // Moving a case can therefore change what it should emit.
    struct Case {
        const char *name;
        QJsonObject update;
        QStringList changes;
    } cases[] = {
        {"new user", td::obj("updateUser", {{"user", user(1, "Ana")}}), {"user:1"}},
        {"status of a known user",
         td::obj("updateUserStatus", {{"user_id", 1}, {"status", td::userStatus(true, 0)}}),
         {"status:1"}},
        {"status of an unknown user",
         td::obj("updateUserStatus", {{"user_id", 2}, {"status", td::userStatus(true, 0)}}),
         {}},
        {"new chat",
         td::obj("updateNewChat", {{"chat", chat(-7, "Hikers", basicType)}}),
         {chatChange(-7, Change::Whole)}},
        {"title", td::obj("updateChatTitle", {{"chat_id", -7}, {"title", "Walkers"}}), {chatChange(-7, Change::Title)}},
        {"photo removed", td::obj("updateChatPhoto", {{"chat_id", -7}}), {chatChange(-7, Change::Photo)}},
        {"position",
         td::obj("updateChatPosition", {{"chat_id", -7}, {"position", td::position(mainList, 50, true)}}),
         {chatChange(-7, Change::Positions)}},
        {"read inbox",
         td::obj("updateChatReadInbox", {{"chat_id", -7}, {"last_read_inbox_message_id", 9}, {"unread_count", 4}}),
         {chatChange(-7, Change::ReadInbox)}},
        {"marked unread",
         td::obj("updateChatIsMarkedAsUnread", {{"chat_id", -7}, {"is_marked_as_unread", true}}),
         {chatChange(-7, Change::Unread)}},
        {"notification settings",
         td::obj("updateChatNotificationSettings",
                 {{"chat_id", -7}, {"notification_settings", td::notificationSettings(true)}}),
         {chatChange(-7, Change::NotificationSettings)}},
        {"title of an unknown chat", td::obj("updateChatTitle", {{"chat_id", -8}, {"title", "X"}}), {}},
        {"basic group",
         td::obj("updateBasicGroup", {{"basic_group", td::obj("basicGroup", {{"id", 7}, {"member_count", 3}})}}),
         {"basicGroup:7"}},
        {"supergroup",
         td::obj("updateSupergroup", {{"supergroup", td::obj("supergroup", {{"id", 9}, {"is_forum", true}})}}),
         {"supergroup:9"}},
        {"file", td::obj("updateFile", {{"file", td::file(11, 100, "/tmp/f", true)}}), {"file:11"}},
        {"user without an id", td::obj("updateUser", {{"user", td::obj("user", {{"first_name", "Nobody"}})}}), {}},
        {"another kind of update",
         td::obj("updateNewMessage", {{"message", td::obj("message", {{"id", 1}, {"chat_id", -7}})}}),
         {}},
    };
    for (const Case &c : cases) {
        // The type is passed beside the update, so it is read from the same object to keep the two
        // in step.
        session.ingest(c.update, c.update.value("@type").toString());
        // Compares the whole list, so a second signal for one update fails the case just as a
        // missing one does.
        EXPECT_EQ(log.take(), c.changes) << c.name;
    }

    const TdUser *ana = session.users().find(1);
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->name, "Ana");
    // The status update is merged into the stored user object: Ana was added without a status, and
    // the name above has survived the merge.
    EXPECT_EQ(ana->object.value("status").toObject().value("@type").toString(), "userStatusOnline");
    const TdChat *hikers = session.chats().find(-7);
    ASSERT_TRUE(hikers);
    EXPECT_EQ(hikers->title, "Walkers");
    // Taken from basic_group_id inside the chat's type, not from the chat's own id of -7.
    EXPECT_EQ(hikers->basicGroupId, 7);
    // An updateChatPhoto that carries no photo removes the key rather than storing an empty value.
    EXPECT_FALSE(hikers->object.contains("photo"));
    EXPECT_EQ(hikers->object.value("unread_count").toInt(), 4);
    EXPECT_TRUE(hikers->object.value("is_marked_as_unread").toBool());
    EXPECT_EQ(hikers->object.value("positions").toArray().size(), 1);
    EXPECT_EQ(session.basicGroups().find(7)->memberCount, 3);
    EXPECT_TRUE(session.supergroups().find(9)->isForum);
    EXPECT_EQ(session.files().find(11)->localPath, "/tmp/f");
    EXPECT_TRUE(session.files().find(11)->isDownloadingCompleted);

    // A position of order 0 leaves its list; the new last message's positions replace theirs.
    session.ingest(td::obj("updateChatPosition", {{"chat_id", -7}, {"position", td::position(mainList, 0, false)}}),
                   "updateChatPosition");
    EXPECT_TRUE(session.chats().find(-7)->object.value("positions").toArray().isEmpty());
    session.ingest(td::obj("updateChatLastMessage",
                           {{"chat_id", -7},
                            {"last_message", td::obj("message", {{"id", 12}})},
                            {"positions", QJsonArray{td::position(mainList, 70, false)}}}),
                   "updateChatLastMessage");
    // The log also holds the entry from the order 0 update, which was not taken in between, so
    // just the last one is compared.
    EXPECT_EQ(log.take().last(), chatChange(-7, Change::LastMessage));
    const QJsonObject after = session.chats().find(-7)->object;
    EXPECT_EQ(after.value("last_message").toObject().value("id").toInt(), 12);
    EXPECT_EQ(after.value("positions").toArray().size(), 1);

    // A sender is named from the stores: a user by name, a chat by title.
    EXPECT_EQ(session.cachedSender({true, 1})->name, "Ana");
    EXPECT_EQ(session.cachedSender({false, -7})->name, "Walkers");
    // User 2 was seen only in a status update, which creates no record, so there is no name to
    // give.
    EXPECT_FALSE(session.cachedSender({true, 2}));
}

// The client feeds its session before the router's listeners hear the update.
TEST_F(AccountSessionTest, ClientFeedsTheSessionBeforeListeners)
{
    QObject context;
    std::optional<QString> seen;
    // The lookup happens inside the listener itself. The update is pushed once, so if the store
    // were filled after the listeners ran, seen would stay empty and the wait below would fail.
    client->updates().subscribe(&context, {"updateUser"}, [&](const QJsonObject &) {
        if (const TdUser *u = AccountSession::of(*client).users().find(4242))
            seen = u->name;
    });
    fakeTd().push(client->activeClientId(), td::obj("updateUser", {{"user", user(4242, "Zoe")}}));
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(*seen, "Zoe");
}

// Misses of one id while its request is out share that request; a failed miss gives nothing
// to every waiter and the next miss asks again.
TEST_F(AccountSessionTest, ConcurrentMissesShareOneRequest)
{
    AccountSession &session = AccountSession::of(*client);
    // The delay keeps the first request unanswered while the other lookups are made. Without it
    // the later ones might be plain hits and prove nothing about sharing.
    fakeTd().delay("getUser", 50);
    auto first = session.users().user(world::kDana);
    auto second = session.users().user(world::kDana);
    auto viaSender = session.sender({true, world::kDana});
    const std::optional<TdUser> a = awaitTask(std::move(first));
    const std::optional<TdUser> b = awaitTask(std::move(second));
    const std::optional<TdSender> c = awaitTask(std::move(viaSender));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->id, world::kDana);
    EXPECT_EQ(b->name, a->name);
    EXPECT_EQ(c->name, a->name);
    // One request serves all three waiters, including the one that came through sender, which
    // therefore uses the same pending lookup as the user store.
    EXPECT_EQ(getUserRequests(world::kDana), 1);
    // A hit asks nothing.
    EXPECT_TRUE(awaitTask(session.users().user(world::kDana)));
    EXPECT_EQ(getUserRequests(world::kDana), 1);

    constexpr qint64 kNobody = 999999;
    auto missA = session.users().user(kNobody);
    auto missB = session.users().user(kNobody);
    EXPECT_FALSE(awaitTask(std::move(missA)));
    EXPECT_FALSE(awaitTask(std::move(missB)));
    // Both waiters got nothing from one request. The failure is not remembered, so the lookup that
    // follows raises the count to 2.
    EXPECT_EQ(getUserRequests(kNobody), 1);
    EXPECT_FALSE(awaitTask(session.users().user(kNobody)));
    EXPECT_EQ(getUserRequests(kNobody), 2);

    // Chats, groups and files ask the same way.
    const auto hikers = awaitTask(session.chats().chat(world::kHikersChat));
    ASSERT_TRUE(hikers);
    EXPECT_EQ(hikers->basicGroupId, world::kHikersGroupId);
    EXPECT_TRUE(awaitTask(session.basicGroups().basicGroup(world::kHikersGroupId)));
    EXPECT_TRUE(awaitTask(session.supergroups().supergroup(world::kRustSupergroupId)));
}

// Switching accounts drops the session: the new account's stores hold nothing of the old
// one, and an answer that arrives for the old session is not taken in.
TEST_F(AccountSessionTest, AccountSwitchDropsTheSession)
{
    const int first = client->activeSlot();
    AccountSession *old = &AccountSession::of(*client);
    // Puts Dana in the old session's store first; otherwise her absence from the new one would
    // show nothing.
    ASSERT_TRUE(awaitTask(old->users().user(world::kDana)));
    // Turns null when the session is destroyed. The raw pointer old must not be used once the
    // account is switched.
    QPointer<AccountSession> oldSession(old);
    // Set after Dana's lookup has finished, so it holds back Eli's answer, which is still
    // outstanding when the switch comes.
    fakeTd().delay("getUser", 200);
    auto late = old->users().user(world::kEli);

    QSignalSpy switched(client.get(), &TdClient::activeSlotChanged);
    const int second = client->addSlot();
    client->setActive(second);
    // Adding the slot and activating it give one signal between them.
    EXPECT_EQ(switched.count(), 1);
    EXPECT_TRUE(oldSession.isNull());
    AccountSession &fresh = AccountSession::of(*client);
    EXPECT_EQ(fresh.clientId(), client->activeClientId());
    EXPECT_FALSE(fresh.users().find(world::kDana));
    // The waiter still completes, with an empty result, although its session is gone. Awaiting it
    // here also gives a late answer the chance to land in the wrong store before Eli is looked up.
    EXPECT_FALSE(awaitTask(std::move(late)));
    EXPECT_FALSE(fresh.users().find(world::kEli));

    QPointer<AccountSession> secondSession(&fresh);
    client->setActive(first);
    EXPECT_TRUE(secondSession.isNull());
    // Going back to the first slot does not revive its earlier session: Dana, loaded there before,
    // has to be fetched again.
    EXPECT_FALSE(AccountSession::of(*client).users().find(world::kDana));
}

// The sticker sets: each installed list and each set is asked for once, follows its updates
// and says what changed.
TEST_F(AccountSessionTest, StickerSetsAreReadOnceAndFollowUpdates)
{
    AccountSession &session = AccountSession::of(*client);
    StickerSetStore &sets = session.stickerSets();
    const QJsonObject regular = td::obj("stickerTypeRegular", {});
    // The ids are strings because TDLib's JSON writes 64-bit integers that way; the store is
    // expected to turn "11" into 11.
    auto info = [&](const char *id, const char *title) {
        return td::obj("stickerSetInfo",
                       {{"id", id}, {"title", title}, {"sticker_type", regular}, {"covers", QJsonArray()}});
    };
    const QJsonObject sticker = td::obj(
        "sticker", {{"width", 512}, {"height", 512}, {"emoji", "🐱"}, {"sticker", td::obj("file", {{"id", 41}})}});
    fakeTd().answer(
        "getInstalledStickerSets",
        td::obj("stickerSets", {{"total_count", 2}, {"sets", QJsonArray{info("11", "Cats"), info("12", "Dogs")}}}));
    // Echoes the requested set_id, so the reply carries the id in whatever form the store sent it.
    fakeTd().respond("getStickerSet", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        return td::obj("stickerSet",
                       {{"id", r.value("set_id")},
                        {"title", "Cats"},
                        {"is_installed", true},
                        {"sticker_type", regular},
                        {"stickers", QJsonArray{sticker}}});
    });
    // The spies are attached before the first lookup, so the totals below cover the whole test.
    QSignalSpy listChanges(&sets, &StickerSetStore::installedSetsChanged);
    QSignalSpy setChanges(&sets, &StickerSetStore::setChanged);
    auto first = sets.installedSets(TdStickerKind::Regular);
    auto second = sets.installedSets(TdStickerKind::Regular);
    const auto a = awaitTask(std::move(first));
    const auto b = awaitTask(std::move(second));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), 2);
    EXPECT_EQ(b->at(1).title, "Dogs");
    EXPECT_EQ(fakeTd().requestsOf("getInstalledStickerSets").size(), 1);
    const auto cats = awaitTask(sets.set(11));
    ASSERT_TRUE(cats);
    EXPECT_TRUE(cats->isInstalled);
    ASSERT_EQ(cats->stickers.size(), 1);
    EXPECT_EQ(cats->stickers.first().fileId, 41);
    EXPECT_TRUE(awaitTask(sets.set(11)));
    EXPECT_EQ(fakeTd().requestsOf("getStickerSet").size(), 1);
    // One signal for the list and one for the set: neither the shared wait nor the repeated lookup
    // of set 11 adds another.
    EXPECT_EQ(listChanges.count(), 1);
    EXPECT_EQ(setChanges.count(), 1);

    // Known sets in a new list keep their records; a set taken out is no longer installed.
    auto installedIds = [&](QJsonArray ids) {
        return td::obj("updateInstalledStickerSets", {{"sticker_type", regular}, {"sticker_set_ids", ids}});
    };
    session.ingest(installedIds({"12"}), "updateInstalledStickerSets");
    // Gives the held list without asking for it, or null when none is held. The next ingest drops
    // this list, so the pointer is not used beyond it.
    const QList<TdStickerSetInfo> *installed = sets.installed(TdStickerKind::Regular);
    ASSERT_TRUE(installed);
    ASSERT_EQ(installed->size(), 1);
    EXPECT_EQ(installed->first().id, 12);
    // Set 11 left the installed list, but its record stays in the store with the flag cleared.
    EXPECT_FALSE(sets.find(11)->isInstalled);
    // A set the list does not know yet makes it be read again.
    session.ingest(installedIds({"12", "13"}), "updateInstalledStickerSets");
    // Set 13 has no known record, so the whole list is dropped instead of being kept with a gap.
    EXPECT_FALSE(sets.installed(TdStickerKind::Regular));
    // One signal came from the first load and one from each of the two list updates, the dropped
    // list included.
    EXPECT_EQ(listChanges.count(), 3);

    session.ingest(
        td::obj(
            "updateStickerSet",
            {{"sticker_set",
              td::obj("stickerSet",
                      {{"id", "11"}, {"title", "Big cats"}, {"sticker_type", regular}, {"stickers", QJsonArray()}})}}),
        "updateStickerSet");
    EXPECT_EQ(sets.find(11)->title, "Big cats");
    EXPECT_EQ(setChanges.count(), 3);
    // The signal's argument is the id of the set that changed.
    EXPECT_EQ(setChanges.last().at(0).toLongLong(), 11);
}
