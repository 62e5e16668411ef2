/*
 * Checks both directions of the channel between the tray bridge and its host. Counts pushed into
 * the scripted server pass through the client and the badge model to the tray, whose "update"
 * calls the fake host stores in updates; the tests read the last one. In the other direction
 * callApp plays the host and calls into the app. Tests clear updates before an action, so that
 * whatever is found afterwards was caused by it.
 */
#include "desktop_fixture.h"

#include "auth/account_store.h"
#include "auth/auth_manager.h"
#include "desktop/desktop_status_tray.h"
#include "desktop/unread_badge_model.h"
#include "l10n/app_locale.h"
#include "l10n/localization_scope.h"
#include "platform/channel_registry.h"
#include "support/decoy_lock.h"
#include "theme/display_settings.h"

#include <QVariantList>

namespace {

// Two signed-in accounts, the tray bridge started over them, and the host's end of the
// channel recording every "update".
class DesktopStatusTrayTest : public TwoAccountWorld {
protected:
    void SetUp() override
    {
        // Registered before the tray starts, so that its first update is already recorded.
        ChannelRegistry::shared().setHostHandler(DesktopStatusTray::kChannel,
                                                 [this](MethodCall call) -> QCoro::Task<QVariant> {
                                                     if (call.method == "update")
                                                         updates << call.arguments.toMap();
                                                     co_return QVariant();
                                                 });
        startAccounts(2);
        // The numbers differ on purpose: 5 messages in 2 chats against 3 messages in 1 chat, so a
        // sum (8), a swapped account or a swapped unit would show.
        pushUnread(0, 2, 5);
        pushUnread(1, 1, 3);
        // Slot 1 was pushed last, so its message count is the one to wait for.
        ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForSlot(1).messageCount == 3; }));
        accounts = std::make_unique<AccountStore>(prefs, client.get());
        auth = std::make_unique<AuthManager>(client.get(), prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        unread = std::make_unique<UnreadBadgeModel>(client.get());
        unread->start();
        awaitTask(tray.start(accounts.get(), auth.get(), display.get(), unread.get()));
        // The tests call updates.last() straight away, which needs a non-empty list.
        ASSERT_TRUE(waitUntil([&] { return !updates.isEmpty(); }));
    }

    void TearDown() override
    {
        // The host handler captures this fixture, so it is removed before the client shuts down
        // and the members go away.
        ChannelRegistry::shared().clear();
        TwoAccountWorld::TearDown();
    }

    QVariantList accountsOf(const QVariantMap &update) { return update.value("accounts").toList(); }

    QVariant callApp(const QString &method, const QVariant &arguments)
    {
        return awaitTask(ChannelRegistry::shared().callApp(DesktopStatusTray::kChannel, MethodCall{method, arguments}));
    }

    QList<QVariantMap> updates;
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<AuthManager> auth;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<UnreadBadgeModel> unread;
    // Declared last and so destroyed first, while the objects it was given as raw pointers still
    // exist.
    DesktopStatusTray tray;
};

} // namespace

// The update carries the active account's own count (not a sum), the labels and one entry
// per account; the badge mode switches every count between messages and chats.
TEST_F(DesktopStatusTrayTest, SendsTheActiveCountTheLabelsAndTheAccounts)
{
    // Start-up may send more than one update; the last one holds the settled state.
    const QVariantMap first = updates.last();
    EXPECT_EQ(first.value("unreadCount").toInt(), 5);
    EXPECT_EQ(first.value("openLabel").toString(), "Open Vesk");
    EXPECT_EQ(first.value("quitLabel").toString(), "Quit");
    const QVariantList list = accountsOf(first);
    ASSERT_EQ(list.size(), 2);
    const QVariantMap a = list.at(0).toMap(), b = list.at(1).toMap();
    EXPECT_EQ(a.value("slot").toInt(), 0);
    EXPECT_EQ(a.value("name").toString(), "Account 0");
    EXPECT_TRUE(a.value("active").toBool());
    EXPECT_EQ(a.value("unreadCount").toInt(), 5);
    EXPECT_EQ(b.value("slot").toInt(), 1);
    EXPECT_FALSE(b.value("active").toBool());
    EXPECT_EQ(b.value("unreadCount").toInt(), 3);
    // The photo's local path, or nothing (never an empty text).
    EXPECT_TRUE(a.contains("avatarPath"));
    EXPECT_TRUE(!a.value("avatarPath").isValid() || !a.value("avatarPath").toString().isEmpty());

    updates.clear();
    display->setUnreadBadgeMode(UnreadBadgeMode::Chats);
    // There is no wait here: the setter has to send the update before it returns.
    ASSERT_FALSE(updates.isEmpty());
    // The chat counts pushed in SetUp: 2 for slot 0, 1 for slot 1.
    EXPECT_EQ(updates.last().value("unreadCount").toInt(), 2);
    EXPECT_EQ(accountsOf(updates.last()).at(1).toMap().value("unreadCount").toInt(), 1);

    // Counts that do not move send nothing; a new message's count sends one update.
    updates.clear();
    pushUnread(0, 2, 5);
    QCoreApplication::processEvents();
    pushUnread(0, 3, 6);
    // The mode is still Chats, so the awaited 3 is the chat count of the last push and not its 6
    // messages.
    ASSERT_TRUE(waitUntil([&] { return !updates.isEmpty() && updates.last().value("unreadCount").toInt() == 3; }));
}

// Opened with the decoy PIN the tray counts nothing, for any account, and new messages do
// not show; the counts come back when the state ends.
TEST_F(DesktopStatusTrayTest, TheDecoyStateCountsNothing)
{
    FakeDecoyState decoy;
    unread->setDecoyState(&decoy);
    // Flattens an update into the top-level count followed by each account's count, so two
    // accounts give three numbers.
    const auto counts = [](const QVariantMap &update) {
        QList<int> all{update.value("unreadCount").toInt()};
        for (const QVariant &account : update.value("accounts").toList())
            all << account.toMap().value("unreadCount").toInt();
        return all;
    };
    updates.clear();
    decoy.set(true);
    ASSERT_FALSE(updates.isEmpty());
    EXPECT_EQ(counts(updates.last()), (QList<int>{0, 0, 0}));
    // The model itself reports zero, so the hiding does not rest on the tray alone.
    EXPECT_EQ(unread->messageCount(), 0);
    pushUnread(0, 3, 6);
    // The client goes on counting the real messages, which is how the test knows that the push has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForSlot(0).messageCount == 6; }));
    // The arguments are built on demand, because a hidden count need not cause an update that
    // could be read from the list.
    EXPECT_EQ(counts(tray.updateArguments()), (QList<int>{0, 0, 0}));

    decoy.set(false);
    // The 6 pushed during the decoy state appears as the active count and as slot 0's own; the 3
    // is slot 1's count from SetUp.
    EXPECT_EQ(counts(updates.last()), (QList<int>{6, 6, 3}));
}

TEST_F(DesktopStatusTrayTest, ALanguageChangeSendsNewLabels)
{
    updates.clear();
    LocalizationScope::shared().setLocale(AppLocale(QStringLiteral("fr")));
    ASSERT_FALSE(updates.isEmpty());
    EXPECT_EQ(updates.last().value("openLabel").toString(), "Ouvrir Vesk");
    EXPECT_EQ(updates.last().value("quitLabel").toString(), "Quitter");
    // The scope is shared by the whole process, so English is put back for the tests that expect
    // English labels.
    LocalizationScope::shared().setLocale(AppLocale(QStringLiteral("en")));
}

// The host's menu switches accounts; anything that names no signed-in account, or is not a
// whole-number slot, changes nothing.
TEST_F(DesktopStatusTrayTest, SwitchesToAnAccountOfTheMenuAndIgnoresBadSlots)
{
    // The text "1" and 1.5 matter most: QVariant would convert both to an int without complaint,
    // and "1" would even name a real slot, so the type has to be checked before the value.
    const struct {
        const char *what;
        QVariant arguments;
    } ignored[] = {
        {"already active", QVariantMap{{"slot", 0}}},
        {"no such slot", QVariantMap{{"slot", 7}}},
        {"negative slot", QVariantMap{{"slot", -1}}},
        {"text slot", QVariantMap{{"slot", "1"}}},
        {"fractional slot", QVariantMap{{"slot", 1.5}}},
        {"no slot", QVariantMap{}},
        {"not a map", QVariantList{1}},
    };
    for (const auto &c : ignored) {
        EXPECT_FALSE(callApp("switchAccount", c.arguments).isValid()) << c.what;
        // The client and the account store each hold an active slot, and a rejected call must move
        // neither.
        EXPECT_EQ(client->activeSlot(), 0) << c.what;
        EXPECT_EQ(accounts->activeSlot(), 0) << c.what;
    }
    EXPECT_FALSE(callApp("showApp", {}).isValid());
    EXPECT_FALSE(callApp("quitApp", {}).isValid());

    callApp("switchAccount", QVariantMap{{"slot", 1}});
    EXPECT_EQ(client->activeSlot(), 1);
    // The client has switched by the time the call returns, but the update may follow later; 3 is
    // slot 1's message count, now at the top level.
    ASSERT_TRUE(waitUntil([&] {
        const QVariantList list = accountsOf(updates.last());
        return updates.last().value("unreadCount").toInt() == 3 && list.size() == 2
            && list.at(1).toMap().value("active").toBool();
    }));
}
