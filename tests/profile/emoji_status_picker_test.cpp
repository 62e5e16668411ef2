/*
 * Checks the model behind the emoji status picker against a fake account server. A test starts a
 * client, sets the fake's answers, opens a picker through the fixture and then waits for the
 * finished signal, because answers arrive later than the call. The results are read from the
 * offered options, the requests the fake received and the toasts recorded by the prompts. The
 * tests cover loading, setting with a duration, clearing, failures and dismissal.
 */
#include "auth/account_store_fixture.h"
#include "support/recording_prompts.h"

#include "chat/composer/custom_emoji_pack_store.h"
#include "l10n/app_strings.h"
#include "profile/emoji_status_picker_model.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

// An answer can carry whole status objects, bare emoji ids or both, and the model has to merge the
// two lists.
QJsonObject statuses(const QJsonArray &objects, const QJsonArray &ids = {})
{
    return {{"@type", "emojiStatusCustomEmojis"}, {"emoji_statuses", objects}, {"custom_emoji_ids", ids}};
}

// Builds a status in one of two shapes, with the emoji id inside a type object or directly on the
// status. The id may be text or a number; text keeps an id as large as 5000000000000000001 exact,
// which a double could not.
QJsonObject status(const QJsonValue &id, bool inType)
{
    const QJsonObject type{{"@type", "emojiStatusTypeCustomEmoji"}, {"custom_emoji_id", id}};
    return inType ? QJsonObject{{"@type", "emojiStatus"}, {"type", type}}
                  : QJsonObject{{"@type", "emojiStatus"}, {"custom_emoji_id", id}};
}

} // namespace

class EmojiStatusPickerTest : public AccountStoreTest {
protected:
    // Each call replaces the previous picker, so a reference from an earlier call must not be used
    // afterwards. A client is started here only if the test has not done so already.
    EmojiStatusPickerModel &openPicker(const QString &current = "0")
    {
        if (!client)
            startWith({0}, 0, {{0, user(100, "Ann")}});
        picker = std::make_unique<EmojiStatusPickerModel>(client.get(), &packs);
        picker->setPrompts(&prompts);
        picker->setCurrentStatus(current);
        picker->open();
        EXPECT_TRUE(waitUntil([&] { return picker->optionsLoaded(); }));
        return *picker;
    }

    void TearDown() override
    {
        // The picker was given a raw pointer to the client, so it has to go before the base class
        // takes its own state down.
        picker.reset();
        AccountStoreTest::TearDown();
    }

    // These are declared before the picker, which is given their addresses; members are destroyed
    // in reverse order, so both outlive it.
    CustomEmojiPackStore packs;
    RecordingPrompts prompts;
    std::unique_ptr<EmojiStatusPickerModel> picker;
};

TEST_F(EmojiStatusPickerTest, ThemedStatusesInEitherShapeComeOnceAndSpareTheDefaultRequest)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    fake.answer("getThemedEmojiStatuses",
                statuses({status("5000000000000000001", true), status(42.9, false), status("x", false), status(0, true),
                          status("5000000000000000001", false)},
                         {"7", 42, "5000000000000000001"}));
    EmojiStatusPickerModel &p = openPicker();
    // The objects come first: the large id, then 42.9 cut to 42, while "x", 0 and the repeated id
    // are dropped. Of the bare ids just 7 is new, as 42 and the large id are already listed.
    EXPECT_EQ(p.options(), (QList<qint64>{5000000000000000001, 42, 7}));
    EXPECT_TRUE(fake.requestsOf("getDefaultEmojiStatuses").isEmpty());
    EXPECT_EQ(p.emptyText(), "");
    EXPECT_FALSE(p.hasStatus());
}

TEST_F(EmojiStatusPickerTest, EmptyOrFailedThemedStatusesFallToTheDefaultOnes)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    fake.answer("getThemedEmojiStatuses", statuses({}));
    fake.answer("getDefaultEmojiStatuses", statuses({}, {"11", "12"}));
    // A successful but empty answer counts as having nothing to show, so the default statuses are
    // requested.
    EXPECT_EQ(openPicker().options(), (QList<qint64>{11, 12}));

    // Both fail: a non-premium account sees no packs and the premium text.
    fake.answer("getThemedEmojiStatuses", error(400, "BAD"));
    fake.answer("getDefaultEmojiStatuses", error(400, "BAD"));
    EmojiStatusPickerModel &p = openPicker();
    EXPECT_TRUE(p.options().isEmpty());
    EXPECT_TRUE(p.packTabs().isEmpty());
    EXPECT_EQ(p.emptyText(), AppStrings::t("emojiStatusNoAvailableStatusesPremiumRequired"));
}

TEST_F(EmojiStatusPickerTest, SetsWithTheChosenDurationAndClears)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    fake.answer("getThemedEmojiStatuses", statuses({}, {"5000000000000000001", "9"}));
    fake.answer("setEmojiStatus", ok());
    // A current status of "123" counts as having one, unlike the fixture's usual "0".
    EmojiStatusPickerModel &p = openPicker("123");
    EXPECT_TRUE(p.hasStatus());
    QSignalSpy finished(&p, &EmojiStatusPickerModel::finished);

    p.pick(0);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    QJsonObject sent = fake.requestsOf("setEmojiStatus").last().request.value("emoji_status").toObject();
    EXPECT_EQ(sent.value("@type").toString(), "emojiStatus");
    EXPECT_EQ(sent.value("type").toObject().value("custom_emoji_id").toString(), "5000000000000000001");
    // With no duration chosen, the expiration is 0 and the status does not end by itself.
    EXPECT_EQ(sent.value("expiration_date").toInteger(), 0);

    // A day: the status ends a day from now.
    p.open();
    ASSERT_TRUE(waitUntil([&] { return p.optionsLoaded(); }));
    p.setDuration(3);
    // The time is taken before the pick, so the expected end is a lower bound that still holds
    // when the test runs slowly.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    p.pick(1);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    sent = fake.requestsOf("setEmojiStatus").last().request.value("emoji_status").toObject();
    EXPECT_EQ(sent.value("type").toObject().value("custom_emoji_id").toString(), "9");
    EXPECT_GE(sent.value("expiration_date").toInteger(), before + 86400);

    p.open();
    // Clearing does not wait for the options to load, and it sends a null status instead of one
    // with an empty id.
    p.clear();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 3; }));
    EXPECT_TRUE(fake.requestsOf("setEmojiStatus").last().request.value("emoji_status").isNull());
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST_F(EmojiStatusPickerTest, FailuresCloseWithATextThatSaysWhatHappened)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    fake.answer("getThemedEmojiStatuses", statuses({}, {"9"}));
    struct Case {
        QString message;
        QString toast;
    };
    // The missing premium account has a text of its own, while another error is shown with the
    // server's message inside the general text.
    const QList<Case> cases{
        {"PREMIUM_ACCOUNT_REQUIRED", AppStrings::t("emojiStatusSetRequiresPremiumFailed")},
        {"FLOOD_WAIT_30", AppStrings::t("emojiStatusSetFailed", {{"value1", "FLOOD_WAIT_30"}})},
    };
    for (const Case &c : cases) {
        fake.answer("setEmojiStatus", error(400, c.message));
        EmojiStatusPickerModel &p = openPicker();
        QSignalSpy finished(&p, &EmojiStatusPickerModel::finished);
        p.pick(0);
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; })) << c.message.toStdString();
        ASSERT_FALSE(prompts.toasts.isEmpty());
        // Taking the toast out leaves the list empty, so the next case cannot pass on the text of
        // this one.
        EXPECT_EQ(prompts.toasts.takeLast(), c.toast);
        // Guards against both sides being the bare key, which would make the comparison above pass
        // without a real text.
        EXPECT_NE(c.toast, "emojiStatusSetFailed");
    }
}

TEST_F(EmojiStatusPickerTest, ASheetDismissedWhileSettingShowsNothing)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    fake.answer("getThemedEmojiStatuses", statuses({}, {"9"}));
    fake.answer("setEmojiStatus", error(400, "PREMIUM_ACCOUNT_REQUIRED"));
    // The delay keeps the answer away until after the sheet has been dismissed.
    fake.delay("setEmojiStatus", 100);
    EmojiStatusPickerModel &p = openPicker();
    QSignalSpy finished(&p, &EmojiStatusPickerModel::finished);
    p.pick(0);
    p.dismiss();
    ASSERT_TRUE(waitUntil([&] { return fake.requestsOf("setEmojiStatus").size() == 1; }));
    // The condition cannot become true, so this is a plain wait of 300 ms. That is longer than the
    // 100 ms delay, so the late failure has time to arrive and be ignored.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(prompts.toasts.isEmpty());
}
