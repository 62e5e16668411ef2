/*
 * Checks that the store's active slot, the client's slots, the preferences, the database files and
 * the login step stay in agreement while accounts are switched, added, logged out, removed or
 * replaced. Tests start their slots through the fixture, act on the store, and then compare its
 * rows and active slot with the client and with the requests the fake received. Results come
 * through the event loop, so a test awaits the returned task or polls before it checks them. The
 * sticker and emoji stores are shared by the whole process, which is why a change of account is
 * also checked for emptying them.
 */
#include "account_store_fixture.h"
#include "support/fake_clock.h"

#include "chat/composer/custom_emoji_pack_store.h"
#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/sticker_store.h"
#include "support/fake_clock.h"

#include <QSignalSpy>

namespace {

// The chat update and the message update share this shape and the same count field; only the type
// tells them apart.
QJsonObject unread(const char *type, int count)
{
    return {{"@type", type}, {"chat_list", QJsonObject{{"@type", "chatListMain"}}}, {"unread_unmuted_count", count}};
}

} // namespace

TEST_F(AccountStoreTest, TwoAccountsKeepTheirOwnUnreadCountsAcrossASwitch)
{
    startWith({0, 1}, 0, {{0, user(100, "Ann", "15550100")}, {1, user(200, "Bob")}});
    fake.push(*client->clientId(1), unread("updateUnreadChatCount", 3));
    fake.push(*client->clientId(1), unread("updateUnreadMessageCount", 7));
    // The message count was pushed last, so once the 7 has arrived the 3 chats pushed before it
    // are expected to be in as well.
    ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForSlot(1).messageCount == 7; }));

    awaitTask(store->refresh());
    ASSERT_EQ(rowSlots(), (QList<int>{0, 1}));
    EXPECT_EQ(store->accounts()[0].name, "Ann");
    EXPECT_EQ(store->accounts()[0].unreadChatCount, 0);
    EXPECT_EQ(store->accounts()[1].userId, 200);
    EXPECT_EQ(store->accounts()[1].unreadChatCount, 3);
    EXPECT_EQ(store->accounts()[1].unreadMessageCount, 7);

    // A change on one account touches only its row, and of it only the changed count.
    const AccountSummary bob = store->accounts()[1];
    QSignalSpy rowChanges(store->accountModel(), &QAbstractItemModel::dataChanged);
    fake.push(*client->clientId(0), unread("updateUnreadChatCount", 2));
    ASSERT_TRUE(waitUntil([&] { return store->accounts()[0].unreadChatCount == 2; }));
    EXPECT_EQ(store->accounts()[1], bob);
    ASSERT_EQ(rowChanges.count(), 1);
    // The arguments of dataChanged are the top left index, the bottom right index and the roles,
    // so position 0 gives the row and position 2 the changed roles.
    EXPECT_EQ(rowChanges.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(rowChanges.at(0).at(2).value<QList<int>>(), QList<int>{AccountListModel::UnreadChatCountRole});

    // The shared stores are filled first, so that finding them empty after the switch proves that
    // the switch cleared them.
    StickerStore::shared().setPacks({{1, "Ann's cats"}});
    CustomEmojiCenter::shared().request(9);
    CustomEmojiPackStore::shared().setPacks({{2, "Ann's emoji", std::nullopt, {}}});
    QSignalSpy changes(store.get(), &AccountStore::changed);
    store->switchTo(1, auth.get());
    EXPECT_EQ(store->activeSlot(), 1);
    EXPECT_EQ(client->activeSlot(), 1);
    EXPECT_TRUE(StickerStore::shared().packs().isEmpty());
    EXPECT_TRUE(CustomEmojiPackStore::shared().packs().isEmpty());
    EXPECT_TRUE(CustomEmojiCenter::shared().pendingIds().isEmpty());
    // The step falls back to initializing although slot 1 is signed in already. Ready comes only
    // after the state request to slot 1's own client, which the last recorded request confirms.
    EXPECT_EQ(auth->step(), AuthManager::AuthInitializing);
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    EXPECT_EQ(fake.requestsOf("getAuthorizationState").last().clientId, *client->clientId(1));
    // Each account keeps its counts after the switch.
    ASSERT_TRUE(waitUntil([&] { return changes.count() >= 2; }));
    EXPECT_EQ(store->accounts()[1].unreadMessageCount, 7);
    EXPECT_EQ(store->accounts()[0].unreadChatCount, 2);

    // Switching to the slot that is already active must not announce a change.
    const int before = changes.count();
    store->switchTo(1, auth.get());
    EXPECT_EQ(changes.count(), before);
}

TEST_F(AccountStoreTest, AddThenCancelGoesBack)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    awaitTask(store->refresh());
    // The new slot takes number 1 and becomes active at once. Its number and the slot to return to
    // are also written to the preferences, where a later start can find an add that was never
    // finished.
    store->addAccount(auth.get());
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0, 1}));
    EXPECT_EQ(store->activeSlot(), 1);
    EXPECT_EQ(store->pendingSlot(), 1);
    EXPECT_EQ(prefs->getInt("sintrel.pendingSlot"), 1);
    EXPECT_EQ(prefs->getInt("sintrel.pendingReturnSlot"), 0);
    EXPECT_EQ(store->returnAccountName(), "Ann");
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
    // Gives slot 1 a database file, so that the wait for its deletion below has something to
    // observe.
    writeFile("tdlib/account-1/td.binlog");

    store->cancelAddAccount(auth.get());
    EXPECT_EQ(client->activeSlot(), 0);
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0}));
    EXPECT_FALSE(store->pendingSlot());
    EXPECT_FALSE(prefs->containsKey("sintrel.pendingSlot"));
    EXPECT_FALSE(prefs->containsKey("sintrel.pendingReturnSlot"));
    // The next add gets the same number and must start empty.
    ASSERT_TRUE(waitUntil([&] { return !hasDatabase(1); }));
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
}

// Slot 0, the one to return to, is removed while slot 1 is still pending. Cancelling then has
// nowhere to go back to and must leave a single slot, other than the cancelled 1, at phone entry.
TEST_F(AccountStoreTest, CancelWithoutAReturnSlotStartsAFreshLogin)
{
    startWith({0}, 0, {});
    store->addAccount(auth.get());
    awaitTask(store->removeAccount(0, auth.get()));
    store->cancelAddAccount(auth.get());
    EXPECT_EQ(client->configuredSlots().size(), 1);
    EXPECT_NE(client->activeSlot(), 1);
    EXPECT_EQ(store->activeSlot(), client->activeSlot());
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
}

TEST_F(AccountStoreTest, LogOutOfTheActiveAccountMovesToTheNextReadyOneFirst)
{
    // Slot 1 has a database but no user, so it is not ready and is passed over: from slot 0 the
    // store moves on to slot 2.
    startWith({0, 1, 2}, 0, {{0, user(100, "Ann")}, {2, user(300, "Cy")}});
    awaitTask(store->refresh());
    // Read now, because slot 0 is no longer configured after the log-out.
    const int first = *client->clientId(0);
    // Records the active slot at the moment logOut is answered. A value of 2 shows that the switch
    // came before the request, not after it.
    std::optional<int> activeAtLogOut;
    fake.respond("logOut", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        activeAtLogOut = client->activeSlot();
        return ok();
    });
    EXPECT_TRUE(awaitTask(store->logOutAccount(0, auth.get())));
    EXPECT_EQ(activeAtLogOut, 2);
    ASSERT_EQ(fake.requestsOf("logOut").size(), 1);
    EXPECT_EQ(fake.requestsOf("logOut")[0].clientId, first);
    EXPECT_EQ(client->configuredSlots(), (QList<int>{1, 2}));
    EXPECT_EQ(store->activeSlot(), 2);
    EXPECT_FALSE(hasDatabase(0));
    // Slot 1 is still configured but has no row, because its getMe fails.
    EXPECT_EQ(rowSlots(), (QList<int>{2}));
}

TEST_F(AccountStoreTest, LogOutWithoutAnAnswerStillRemovesTheAccountButSaysSo)
{
    startWith({0, 1}, 0, {{0, user(100, "Ann")}, {1, user(200, "Bob")}});
    awaitTask(store->refresh());
    FakeClock clock;
    // Without an answer the log-out can end only by running out of time. The false result reports
    // that the server never confirmed it, while the slot, its database and its row are removed all
    // the same.
    fake.neverAnswer("logOut");
    QSignalSpy steps(auth.get(), &AuthManager::stepChanged);
    EXPECT_FALSE(awaitTask(store->logOutAccount(1, auth.get())));
    // An inactive account leaves the active one and the sign-in step alone.
    EXPECT_EQ(store->activeSlot(), 0);
    EXPECT_EQ(steps.count(), 0);
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0}));
    EXPECT_FALSE(hasDatabase(1));
    EXPECT_EQ(rowSlots(), (QList<int>{0}));
}

TEST_F(AccountStoreTest, RemovedAccountDoesNotComeBackWithItsSlotNumber)
{
    startWith({0, 1}, 1, {{0, user(100, "Ann")}, {1, user(200, "Bob")}});
    awaitTask(store->refresh());
    awaitTask(store->removeAccount(1, auth.get()));
    // The active account went to the first other slot; no logOut was sent.
    EXPECT_EQ(store->activeSlot(), 0);
    EXPECT_TRUE(fake.requestsOf("logOut").isEmpty());
    EXPECT_FALSE(hasDatabase(1));
    // The freed number 1 is handed out again, so a database left behind would open the new slot
    // with Bob's session.
    EXPECT_EQ(client->addSlot(), 1);
    EXPECT_FALSE(hasDatabase(1));
}

TEST_F(AccountStoreTest, RemovingTheOnlyAccountLeavesAFreshLogin)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    awaitTask(store->refresh());
    // Clearing the map makes the slot created by the removal answer as signed out, so the login
    // ends at phone entry instead of ready.
    m_users.clear();
    awaitTask(store->removeAccount(0, auth.get()));
    EXPECT_EQ(client->configuredSlots().size(), 1);
    EXPECT_NE(client->activeSlot(), 0);
    EXPECT_FALSE(hasDatabase(0));
    EXPECT_TRUE(store->accounts().isEmpty());
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
}

TEST_F(AccountStoreTest, UnfinishedAddIsAbandonedAtStartup)
{
    // The markers must be stored before startWith, because the store is created there and is
    // expected to report slot 1 as pending before recovery runs. Slot 1 has no user, so its login
    // never finished, and recovery returns to slot 0 and deletes slot 1.
    prefs->setInt("sintrel.pendingSlot", 1);
    prefs->setInt("sintrel.pendingReturnSlot", 0);
    startWith({0, 1}, 1, {{0, user(100, "Ann")}});
    EXPECT_EQ(store->pendingSlot(), 1);
    awaitTask(store->recoverPendingAddOnStartup(auth.get()));
    EXPECT_EQ(client->activeSlot(), 0);
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0}));
    EXPECT_FALSE(hasDatabase(1));
    EXPECT_FALSE(prefs->containsKey("sintrel.pendingSlot"));
    EXPECT_EQ(rowSlots(), (QList<int>{0}));
}

TEST_F(AccountStoreTest, FinishedAddOnlyLosesItsMarker)
{
    // The markers are the same as for an abandoned add, but slot 1 has a user now. Recovery
    // therefore keeps it active with its database and clears only the markers.
    prefs->setInt("sintrel.pendingSlot", 1);
    prefs->setInt("sintrel.pendingReturnSlot", 0);
    startWith({0, 1}, 1, {{0, user(100, "Ann")}, {1, user(200, "Bob")}});
    awaitTask(store->recoverPendingAddOnStartup(auth.get()));
    EXPECT_EQ(client->activeSlot(), 1);
    EXPECT_FALSE(store->pendingSlot());
    EXPECT_FALSE(prefs->containsKey("sintrel.pendingReturnSlot"));
    EXPECT_TRUE(hasDatabase(1));
}

TEST_F(AccountStoreTest, PhoneReentryByStep)
{
    // The result tells whether the same slot was taken back to phone entry, not whether anything
    // changed: the code step gives true and keeps slot 0, while a closed client gives false and
    // still moves to another slot.
    startWith({0}, 0, {});
    // Phone entry itself: nothing to do.
    EXPECT_FALSE(store->resetActiveLoginToPhone(auth.get()));
    EXPECT_EQ(client->activeSlot(), 0);
    fake.push(activeClient(), state("authorizationStateWaitCode"));
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitCode));
    EXPECT_TRUE(store->resetActiveLoginToPhone(auth.get()));
    EXPECT_EQ(client->activeSlot(), 0);
    // A closed client is replaced by a fresh one.
    fake.push(activeClient(), state("authorizationStateClosed"));
    ASSERT_TRUE(waitStep(AuthManager::AuthClosed));
    EXPECT_FALSE(store->resetActiveLoginToPhone(auth.get()));
    EXPECT_NE(client->activeSlot(), 0);
    ASSERT_TRUE(waitStep(AuthManager::AuthWaitPhoneNumber));
}

// A restored slot is replaced by a freshly minted session of the same user: at once when the
// new session is signed in straight away, else when it reaches ready after a code.
TEST_F(AccountStoreTest, FreshSessionReplacesTheRestoredSlot)
{
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "code still due" : "signed in at once");
        startWith({0}, 0, {{0, user(100, "Ann")}});
        const int source = *client->clientId(0);
        // The reply captures by value and its call operator is const, so the counter sits behind a
        // pointer to be able to advance from one call to the next.
        auto polls = std::make_shared<int>(0);
        const QString last = interactive ? "authorizationStateWaitCode" : "authorizationStateReady";
        fake.respond("getAuthorizationState", [=](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
            // The old client stays ready throughout; only the new one walks through the login
            // states.
            if (clientId == source)
                return QJsonObject{{"@type", "authorizationStateReady"}};
            const QStringList states{"authorizationStateWaitPhoneNumber",
                                     "authorizationStateWaitOtherDeviceConfirmation", last};
            // The index stops at the last state: polls 0, 1, 2 and 3 give entries 0, 1, 2 and 2,
            // so further polls keep seeing the final state.
            const QString name = states.at(std::min<qsizetype>((*polls)++, states.size() - 1));
            QJsonObject answer{{"@type", name}};
            if (name == "authorizationStateWaitOtherDeviceConfirmation")
                answer.insert("link", "tg://login?token=AbCdEf");
            return answer;
        });
        // The slot about to be created gets number 1, and it has to answer getMe as the same user
        // as slot 0.
        m_users[1] = user(100, "Ann");
        fake.answer("requestQrCodeAuthentication", ok());
        fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}});
        QSignalSpy changes(store.get(), &AccountStore::changed);

        const TdFreshSessionResult result = awaitTask(store->createFreshSessionFromRestoredSlot(0, auth.get()));
        EXPECT_EQ(result.slot, 1);
        EXPECT_EQ(result.needsInteractiveLogin, interactive);
        EXPECT_EQ(store->activeSlot(), 1);
        EXPECT_GE(changes.count(), 1);
        // While a code is due both slots must stay configured, since the old session is given up
        // only after the new one reports ready. The pushed state stands for the user entering the
        // code.
        if (interactive) {
            EXPECT_EQ(store->replacementSourceSlot(), 0);
            EXPECT_EQ(store->replacementSlot(), 1);
            EXPECT_EQ(client->configuredSlots(), (QList<int>{0, 1}));
            fake.push(*client->clientId(1), state("authorizationStateReady"));
        }
        ASSERT_TRUE(waitUntil([&] { return client->configuredSlots() == QList<int>{1}; }));
        ASSERT_TRUE(waitUntil([&] { return !hasDatabase(0); }));
        EXPECT_FALSE(store->replacementSourceSlot());
        EXPECT_FALSE(store->replacementSlot());
        EXPECT_EQ(client->activeSlot(), 1);

        // The second run needs a clean start, so everything is taken down by hand: the tester
        // before the store it watches, and the store before the client it was given as a plain
        // pointer. Without the empty directory and new preferences, the slots of the first run
        // would carry over.
        tester.reset();
        store.reset();
        auth.reset();
        client.reset();
        QDir(path("tdlib")).removeRecursively();
        prefs = std::make_shared<MemoryPreferences>();
        SetUp();
    }
}

TEST_F(AccountStoreTest, FailedFreshSessionLeavesTheStoreAlone)
{
    // Slot 0 has no user and waits for a phone number, so it can't vouch for a new session. The
    // error must reach the caller, with no extra slot left and no change announced.
    startWith({0}, 0, {});
    QSignalSpy changes(store.get(), &AccountStore::changed);
    EXPECT_THROW(awaitTask(store->createFreshSessionFromRestoredSlot(0, auth.get())), TdError);
    EXPECT_EQ(store->activeSlot(), 0);
    EXPECT_FALSE(store->replacementSourceSlot());
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0}));
    EXPECT_EQ(changes.count(), 0);
}

// A refresh that started before an account was removed and ends after the removal's own
// refresh must not bring the removed account back.
TEST_F(AccountStoreTest, StaleRefreshDoesNotBringBackARemovedAccount)
{
    startWith({0, 1, 2}, 0, {{0, user(100, "Ann")}, {1, user(200, "Bob")}, {2, user(300, "Cid")}});
    std::optional<QJsonObject> held;
    fake.respond("getMe", [this, &held](int clientId, const QJsonObject &request) -> std::optional<QJsonObject> {
        const int slot = slotOf(clientId);
        // Only the first request to slot 2 is held back, and returning nullopt leaves it open.
        // Later ones are answered, otherwise the refresh made by the removal would hang too.
        if (slot == 2 && !held) {
            held = request;
            return std::nullopt;
        }
        const auto it = m_users.constFind(slot);
        return it == m_users.cend() ? error(401, "Unauthorized") : *it;
    });
    const int cid = *client->clientId(2);
    // A QCoro task starts running when it is called, so this refresh is already under way before
    // it is awaited at the end.
    QCoro::Task<> stale = store->refresh();
    ASSERT_TRUE(waitUntil([&] { return held.has_value(); }));

    awaitTask(store->removeAccount(1, auth.get()));
    EXPECT_EQ(rowSlots(), (QList<int>{0, 2}));

    // The stale refresh gets its answer last.
    QJsonObject answer = m_users[2];
    // TDLib pairs an answer with its request by "@extra". Copying the held value makes this push
    // complete the stale call and no other.
    answer.insert("@extra", held->value("@extra"));
    fake.push(cid, answer);
    awaitTask(std::move(stale));
    EXPECT_EQ(rowSlots(), (QList<int>{0, 2}));
}

// The list follows each refresh by rows: a removed account is one removed row, and the
// rows that stay keep their place in the view.
TEST_F(AccountStoreTest, TheAccountListChangesByRowsNotByReset)
{
    startWith({0, 1, 2}, 0, {{0, user(100, "Ann")}, {1, user(200, "Bob")}, {2, user(300, "Cid")}});
    awaitTask(store->refresh());
    AccountListModel *rows = store->accountModel();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->index(1).data(AccountListModel::NameRole).toString(), "Bob");
    EXPECT_EQ(rows->roleNames().value(AccountListModel::UnreadMessageCountRole), "unreadMessageCount");
    // A persistent index follows row removals but is invalidated by a reset. Cid's must move from
    // row 2 to row 1 when Bob's row goes.
    const QPersistentModelIndex cid(rows->index(2));
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);

    awaitTask(store->removeAccount(1, auth.get()));
    EXPECT_EQ(rowSlots(), (QList<int>{0, 2}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(cid.row(), 1);
    // The argument is a slot, not a row: slot 2 now sits in row 1, and the removed slot 1 gives
    // -1.
    EXPECT_EQ(rows->indexOf(2), 1);
    EXPECT_EQ(rows->indexOf(1), -1);
}

// The answer or time-out of a reload asked of a slot that is no longer active leaves the
// step of the slot that is.
TEST_F(AccountStoreTest, AReloadOfTheSlotLeftBehindNeverSetsTheStep)
{
    startWith({0, 1}, 0, {{0, user(100, "Ann")}});
    // In manual mode time passes only when the test advances it, so slot 1's request stays open
    // until slot 0 is ready.
    FakeClock clock{FakeClock::Mode::Manual};
    fake.respond("getAuthorizationState", [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
        if (slotOf(clientId) == 1)
            return std::nullopt;
        return QJsonObject{{"@type", "authorizationStateReady"}};
    });
    // Going to slot 1 and straight back leaves its state request unanswered while slot 0 is the
    // active one.
    store->switchTo(1, auth.get());
    store->switchTo(0, auth.get());
    ASSERT_TRUE(waitStep(AuthManager::AuthReady));
    // The late time-out must not start the client set-up again either, so the number of parameter
    // requests is compared before and after.
    const qsizetype parameters = fake.requestsOf("setTdlibParameters").size();

    // Slot 1's reload runs out of time while slot 0 is active and signed in.
    clock.advance(std::chrono::seconds(9));
    // Handling the first round of events can queue more, and the second round gives those a chance
    // to run before the step is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(auth->step(), AuthManager::AuthReady);
    EXPECT_EQ(fake.requestsOf("setTdlibParameters").size(), parameters);
    EXPECT_EQ(client->activeSlot(), 0);
}

// A restore or a fresh session moves the client's active slot without the store: the store
// takes it over, so logging out the active account logs out that one.
TEST_F(AccountStoreTest, FollowsAnActiveSlotTheClientChangedItself)
{
    startWith({0, 1}, 0, {{0, user(100, "Ann")}, {1, user(200, "Bob")}});
    awaitTask(store->refresh());
    // Read before the log-out removes slot 1, so that the request can be matched to Bob's client
    // afterwards.
    const int bob = *client->clientId(1);
    StickerStore::shared().setPacks({{1, "Ann's cats"}});
    QSignalSpy changes(store.get(), &AccountStore::changed);

    // This goes past the store. The checks follow without a wait, so the store has to take the new
    // slot over and clear the shared sticker packs within this call.
    client->setActive(1);
    EXPECT_EQ(store->activeSlot(), 1);
    EXPECT_GE(changes.count(), 1);
    EXPECT_TRUE(StickerStore::shared().packs().isEmpty());

    fake.answer("logOut", ok());
    EXPECT_TRUE(awaitTask(store->logOutActive(auth.get())));
    ASSERT_EQ(fake.requestsOf("logOut").size(), 1);
    EXPECT_EQ(fake.requestsOf("logOut")[0].clientId, bob);
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0}));
    EXPECT_EQ(store->activeSlot(), 0);
    EXPECT_TRUE(hasDatabase(0));
    EXPECT_FALSE(hasDatabase(1));
}
