/*
 * Tests the view model behind the profile drawer: which user it shows, how it follows updates, and
 * how it switches, removes and logs out accounts. A scripted client and an account store feed it,
 * and openPanel() brings both to a settled state before a test starts. Tests then push updates to
 * the active client or set the answers to questions, and wait for the visible result. The decoy
 * state is read through a static hook, so it is shared between tests and has to be put back.
 */
#include "auth/account_store_fixture.h"
#include "support/decoy_lock.h"
#include "support/recording_prompts.h"
#include "support/scripted_client.h"

#include "l10n/app_strings.h"
#include "profile/profile_view_model.h"

#include <QSignalSpy>

namespace {

QJsonObject updateUser(const QJsonObject &user) { return {{"@type", "updateUser"}, {"user", user}}; }

// An emoji id of 0 leaves emoji_status out, which means no status. The usernames object is written
// even when the name is empty, so such an update clears a username set before.
QJsonObject withStatus(QJsonObject user, qint64 emojiId, bool premium, const QString &username = {})
{
    user.insert("is_premium", premium);
    if (emojiId)
        user.insert("emoji_status",
                    QJsonObject{{"@type", "emojiStatus"},
                                {"type",
                                 QJsonObject{{"@type", "emojiStatusTypeCustomEmoji"},
                                             {"custom_emoji_id", QString::number(emojiId)}}},
                                {"expiration_date", 0}});
    user.insert("usernames", QJsonObject{{"@type", "usernames"}, {"editable_username", username}});
    return user;
}

} // namespace

class ProfilePanelTest : public AccountStoreTest {
protected:
    // The decoy reader belongs to the class, not to one panel. Without this reset a reader that
    // returns true would hide accounts and phones in the tests that follow.
    void TearDown() override
    {
        panel.reset();
        ProfileViewModel::setDecoyReader({});
        AccountStoreTest::TearDown();
    }

    // Two accounts, Ann active; the panel over them, loaded.
    ProfileViewModel &openPanel()
    {
        startWith({0, 1}, 0,
                  {{0, withStatus(user(100, "Ann", "15550100"), 0, true, "ann")}, {1, user(200, "Bob", "15550199")}});
        // The order matters: the store is filled and the private chat reply is scripted before the
        // panel appears, since onAppear() starts the requests.
        awaitTask(store->refresh());
        fake.answer("createPrivateChat", QJsonObject{{"@type", "chat"}, {"id", 100}});
        panel = std::make_unique<ProfileViewModel>(client.get());
        panel->setPrompts(&prompts);
        panel->setAccountStore(store.get());
        panel->setAuth(auth.get());
        panel->onAppear();
        // The user and the saved chat arrive in separate replies, so both are awaited. Settling
        // the updates afterwards keeps late ones from being counted by a spy that a test sets up
        // next.
        EXPECT_TRUE(waitUntil([&] { return panel->hasUser() && panel->savedChatId() == 100; }));
        settleUpdates(*client, fake);
        return *panel;
    }

    void pushToActive(const QJsonObject &update) { fake.push(client->activeClientId(), update); }

    // Declared before the panel, which holds a pointer to it, so that it is destroyed later.
    RecordingPrompts prompts;
    std::unique_ptr<ProfileViewModel> panel;
};

TEST_F(ProfilePanelTest, ShowsTheUserWithTheStatusMarkAndFollowsOnlyTheirUpdates)
{
    ProfileViewModel &p = openPanel();
    EXPECT_EQ(p.name(), "Ann");
    EXPECT_EQ(p.subtitle(), "@ann");
    EXPECT_EQ(p.statusMark(), ProfileViewModel::PremiumMark);
    EXPECT_EQ(p.savedChatId(), 100);
    ASSERT_EQ(fake.requestsOf("createPrivateChat").size(), 1);
    // The saved chat is the private chat with oneself, so the request carries the user's own id.
    EXPECT_EQ(fake.requestsOf("createPrivateChat")[0].request.value("user_id").toInteger(), 100);

    // Another user's update changes nothing.
    QSignalSpy changes(&p, &ProfileViewModel::userChanged);
    pushToActive(updateUser(withStatus(user(200, "Bob"), 77, true)));
    // The foreign update must have been handled before the spy is read; otherwise a count of zero
    // would prove nothing.
    settleUpdates(*client, fake);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(p.name(), "Ann");

    // The signed-in user's: name, status mark and subtitle at once.
    struct Case {
        // A null subtitle means that the row does not check it. That differs from an empty string,
        // which would be compared.
        qint64 emoji;
        bool premium;
        const char *username;
        bool hidePhone;
        ProfileViewModel::StatusMark mark;
        QString subtitle;
    };
    // An emoji status gives its own mark even without premium, premium alone gives the premium
    // mark, and neither gives none. The last row also shows that a username is displayed while
    // phones are hidden.
    const QList<Case> cases{
        {55, false, "", false, ProfileViewModel::EmojiStatusMark, QString()},
        {0, true, "", true, ProfileViewModel::PremiumMark, QString()},
        {0, false, "ann", true, ProfileViewModel::NoMark, "@ann"},
    };
    for (const Case &c : cases) {
        p.setHidePhone(c.hidePhone);
        pushToActive(updateUser(withStatus(user(100, "Annie", "15550100"), c.emoji, c.premium, c.username)));
        ASSERT_TRUE(waitUntil([&] { return p.statusMark() == c.mark && p.name() == "Annie"; })) << c.emoji;
        EXPECT_EQ(p.emojiStatusId(), c.emoji);
        EXPECT_EQ(p.isPremium(), c.premium);
        if (!c.subtitle.isNull()) {
            EXPECT_EQ(p.subtitle(), c.subtitle);
        }
    }
    // Without a username and with phones shown, the phone.
    pushToActive(updateUser(withStatus(user(100, "Ann", "15550100"), 0, false)));
    ASSERT_TRUE(waitUntil([&] { return p.name() == "Ann"; }));
    // The last row of the table left phones hidden, so they are shown again before the phone is
    // expected.
    p.setHidePhone(false);
    EXPECT_FALSE(p.subtitle().isEmpty());
    EXPECT_FALSE(p.subtitle().startsWith(u'@'));
    // Just the digits 555 are looked for, so the check does not depend on how the number is
    // grouped.
    EXPECT_TRUE(p.subtitle().contains(QStringLiteral("555"))) << p.subtitle().toStdString();
}

TEST_F(ProfilePanelTest, BeforeTheUserIsKnownItShowsTheLoadingTextAndIgnoresUpdates)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    // The panel never learns who is signed in. It therefore cannot tell that the update below is
    // about its own user, and must not take the user from it.
    fake.neverAnswer("getMe");
    ProfileViewModel p(client.get());
    p.onAppear();
    EXPECT_FALSE(p.hasUser());
    EXPECT_EQ(p.name(), AppStrings::t("contactsLoading"));
    EXPECT_EQ(p.avatarName(), AppStrings::t("chatMeLabel"));
    EXPECT_EQ(p.subtitle(), "");
    pushToActive(updateUser(user(100, "Ann")));
    settleUpdates(*client, fake);
    EXPECT_FALSE(p.hasUser());
}

TEST_F(ProfilePanelTest, SwitchingGoesToTheTappedAccountAndTheActiveRowChangesNothing)
{
    ProfileViewModel &p = openPanel();
    QSignalSpy changes(store.get(), &AccountStore::changed);
    // Slot 0 is already active, so the store must not even announce a change; a tap on slot 1
    // moves both the store and the client.
    p.switchAccount(0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store->activeSlot(), 0);
    p.switchAccount(1);
    EXPECT_EQ(store->activeSlot(), 1);
    EXPECT_EQ(client->activeSlot(), 1);
}

TEST_F(ProfilePanelTest, RemoveAndLogOutAskFirstAndActOnlyOnYes)
{
    ProfileViewModel &p = openPanel();
    fake.answer("logOut", ok());

    // No: nothing happens.
    prompts.answers = {false, false};
    p.confirmRemoveAccount(1);
    p.confirmLogOutAccount(1);
    // The condition never holds, so this is a plain short wait that gives a wrongly started
    // removal time to show up.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(prompts.questions, (QStringList{"profileRemoveAccount", "profileLogOutAccount"}));
    EXPECT_TRUE(prompts.allDestructive);
    // The label: the name with the phone in full-width parentheses, also with phones hidden.
    for (const QString &message : prompts.messages)
        EXPECT_TRUE(message.contains(QStringLiteral("Bob（"))) << message.toStdString();
    EXPECT_EQ(client->configuredSlots(), (QList<int>{0, 1}));
    EXPECT_TRUE(fake.requestsOf("logOut").isEmpty());

    // Yes to logging out Bob: his session is revoked and his slot goes.
    prompts.answers = {true};
    p.setHidePhone(true);
    p.confirmLogOutAccount(1);
    ASSERT_TRUE(waitUntil([&] { return client->configuredSlots() == QList<int>{0}; }));
    // The slot disappears after the logout request, and exactly one such request was sent. The
    // active account is untouched because Bob's slot was not the active one.
    EXPECT_EQ(fake.requestsOf("logOut").size(), 1);
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("）")));
    EXPECT_EQ(store->activeSlot(), 0);
}

TEST_F(ProfilePanelTest, RemovingAfterYesDropsTheSlotWithoutLoggingOut)
{
    ProfileViewModel &p = openPanel();
    prompts.answers = {true};
    p.confirmRemoveAccount(1);
    ASSERT_TRUE(waitUntil([&] { return client->configuredSlots() == QList<int>{0}; }));
    // Removal drops the slot on this device, and the session is not ended by a request.
    EXPECT_TRUE(fake.requestsOf("logOut").isEmpty());
    EXPECT_EQ(store->activeSlot(), 0);
}

TEST_F(ProfilePanelTest, WithTheDecoyStateOnNoAccountsOrPhonesShow)
{
    ProfileViewModel &p = openPanel();
    EXPECT_TRUE(p.showsAccounts());
    pushToActive(updateUser(withStatus(user(100, "Ann", "15550100"), 0, false, "")));
    // Ann starts with premium, so its loss shows that the update has arrived. She then has no
    // username either, which makes the subtitle her phone.
    ASSERT_TRUE(waitUntil([&] { return !p.isPremium(); }));
    EXPECT_FALSE(p.subtitle().isEmpty());
    ProfileViewModel::setDecoyReader([] { return true; });
    // No update is pushed after the reader is set: the panel asks it when the values are read, so
    // the change shows at once.
    EXPECT_FALSE(p.showsAccounts());
    EXPECT_EQ(p.subtitle(), "");
}

TEST(ProfilePanelTexts, BadgesLabelsAndTheSplitRule)
{
    // 99 is the last count shown exactly; from 100 on the text stays "99+".
    EXPECT_EQ(ProfileViewModel::badgeText(0), "");
    EXPECT_EQ(ProfileViewModel::badgeText(1), "1");
    EXPECT_EQ(ProfileViewModel::badgeText(99), "99");
    EXPECT_EQ(ProfileViewModel::badgeText(100), "99+");
    EXPECT_EQ(ProfileViewModel::badgeText(150), "99+");
    EXPECT_EQ(ProfileViewModel::accountLabel("Ann", "+1 555"), QStringLiteral("Ann（+1 555）"));
    EXPECT_EQ(ProfileViewModel::accountLabel("Ann", ""), "Ann");
    // In these cases the split needs a window wider than it is tall and at least 600 high: 800 by
    // 600 passes, 599 is one too low, and a square of 800 does not count as wide.
    EXPECT_TRUE(ProfileViewModel::usesSplit(1280, 800));
    EXPECT_TRUE(ProfileViewModel::usesSplit(800, 600));
    EXPECT_FALSE(ProfileViewModel::usesSplit(800, 599));
    EXPECT_FALSE(ProfileViewModel::usesSplit(800, 800));
    EXPECT_FALSE(ProfileViewModel::usesSplit(600, 1000));
}

TEST_F(ProfilePanelTest, TheDrawerFollowsTheAppLocksDecoyState)
{
    ProfileViewModel &p = openPanel();
    pushToActive(updateUser(withStatus(user(100, "Ann", "15550100"), 0, false, "")));
    ASSERT_TRUE(waitUntil([&] { return !p.subtitle().isEmpty(); }));
    DecoyLock decoy;
    QSignalSpy changed(&p, &ProfileViewModel::userChanged);
    decoy.enter();
    // At least one signal is required, not exactly one, since the view has to be told to read the
    // values again but may be told more than once.
    EXPECT_GE(changed.size(), 1);
    EXPECT_FALSE(p.showsAccounts());
    decoy.leave();
    EXPECT_TRUE(p.showsAccounts());
}
