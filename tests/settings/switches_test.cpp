// The app-wide switches: ghost mode, clean mode, the topic display mode, and the pages that
// change them (the feature page's switches, the keyword blocker's page).
#include "platform/preferences.h"
#include "settings/clean_mode_controller.h"
#include "settings/feature_settings_state.h"
#include "settings/ghost_mode_controller.h"
#include "settings/keyword_blocker.h"
#include "settings/keyword_blocker_page_state.h"
#include "settings/topic_group_display_mode.h"
#include "support/loopback_http_server.h"
#include "support/recording_prompts.h"
#include "support/test_wait.h"
#include "theme/display_settings.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A store that counts its writes of one key.
class CountingPreferences : public MemoryPreferences {
public:
    // Set by the test before the controller runs; writes under other keys still reach the memory
    // store but are not counted.
    QString counted;
    int writes = 0;

protected:
    void writeRaw(const QString &key, const QVariant &value) override
    {
        // Counted before the value is stored and without comparing it to the old one, so rewriting
        // the same value shows up as an extra write.
        if (key == counted)
            ++writes;
        MemoryPreferences::writeRaw(key, value);
    }
};

class CleanModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blocker reads the same store as the controller and is attached before `clean` is
        // initialized. `clean` itself stays uninitialized here, so a test can first put flags or
        // stored values in place and then call start().
        blocker.initialize(prefs);
        clean.setKeywordBlocker(&blocker);
    }
    void start() { clean.initialize(prefs, &display); }

    // Declaration order matters: `display` is built from `prefs`, and `clean`, declared last, is
    // destroyed before the blocker and display it was given pointers to.
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    DisplaySettings display{prefs};
    KeywordBlocker blocker;
    CleanModeController clean;
};

} // namespace

TEST(GhostMode, ReadsItsKeyAndWritesOnlyChanges)
{
    auto prefs = std::make_shared<CountingPreferences>();
    prefs->counted = GhostModeController::kKey;
    GhostModeController ghost;
    ghost.initialize(prefs);
    EXPECT_FALSE(ghost.enabled());
    QSignalSpy changed(&ghost, &GhostModeController::changed);
    ghost.setEnabled(true);
    // The same value again must neither write nor signal, so both counts below stay at 1.
    ghost.setEnabled(true);
    EXPECT_EQ(prefs->writes, 1);
    EXPECT_EQ(changed.size(), 1);
    // The legacy key is read when the current one is absent.
    auto legacy = std::make_shared<MemoryPreferences>();
    legacy->setBool("quisto.ghostMode.enabled", true);
    GhostModeController again;
    again.initialize(legacy);
    EXPECT_TRUE(again.enabled());
}

TEST_F(CleanModeTest, FirstStartAndBeforeInitialize)
{
    // This early call is dropped, not remembered: no key is stored, and after start() the mode is
    // still off.
    clean.setEnabled(true);
    EXPECT_FALSE(clean.enabled()) << "nothing happens before initialize";
    EXPECT_FALSE(prefs->containsKey(CleanModeController::kEnabledKey));
    start();
    EXPECT_FALSE(clean.enabled());
    EXPECT_FALSE(clean.introSeen());
    EXPECT_FALSE(CleanModeController::active());
}

TEST_F(CleanModeTest, OnThenOffRestoresTheFlagsAndTheUsersFilterChoice)
{
    // The flags are mixed on purpose (true, false, true), so putting back the saved values can be
    // told apart from simply setting every flag on or off.
    display.setShowChannelsTab(true);
    display.setShowMemberTags(false);
    display.setShowMessageMetaIndicators(true);
    start();
    // The user had the filter on: it stays on after clean mode.
    clean.setEnabled(true);
    EXPECT_TRUE(CleanModeController::active());
    // The rule list was empty, so clean mode filled it with its own 15 rules. Further down, a list
    // that already holds a rule gets none of them.
    EXPECT_EQ(blocker.keywords().size(), 15);
    EXPECT_TRUE(blocker.filteringEnabled());
    EXPECT_FALSE(display.showChannelsTab());
    EXPECT_FALSE(display.showMessageMetaIndicators());
    // The snapshot holds the values from before the switch, not the hidden ones now in `display`.
    // It is compared as exact text, which works because the JSON is compact and its keys are in
    // alphabetical order.
    EXPECT_EQ(prefs->getString(CleanModeController::kSnapshotKey),
              QString(R"({"showChannelsTab":true,"showMemberTags":false,"showMessageMetaIndicators":true})"));
    // Switching on again writes nothing.
    display.setShowMemberTags(true);
    clean.setEnabled(true);
    EXPECT_EQ(prefs->getString(CleanModeController::kSnapshotKey)->contains(R"("showMemberTags":false)"), true);
    clean.setEnabled(false);
    EXPECT_FALSE(CleanModeController::active());
    EXPECT_TRUE(display.showChannelsTab());
    EXPECT_FALSE(display.showMemberTags());
    EXPECT_TRUE(display.showMessageMetaIndicators());
    EXPECT_TRUE(blocker.filteringEnabled());
    EXPECT_EQ(blocker.keywords().size(), 15) << "the rules stay";

    // With the filter off before, it is off after; a user's rules are kept as they are.
    blocker.replaceAll({"mine"});
    blocker.setFilteringEnabled(false);
    // Clean mode needs the filter, so it turns it on even though the user had it off, and
    // remembers the off state for the way back.
    clean.setEnabled(true);
    EXPECT_EQ(blocker.keywords(), QStringList{"mine"});
    EXPECT_TRUE(blocker.filteringEnabled());
    clean.setEnabled(false);
    EXPECT_FALSE(blocker.filteringEnabled());
}

TEST_F(CleanModeTest, ADamagedSnapshotRestoresNothingAndStillSwitchesOff)
{
    // Three kinds of damage: text that is no JSON, JSON that is not an object, and an object whose
    // flag is the number 1 instead of a boolean. The last must not count as true.
    for (const QString &snapshot : {QString("not json"), QString("[true]"), QString(R"({"showChannelsTab":1})")}) {
        prefs->setBool(CleanModeController::kEnabledKey, true);
        prefs->setString(CleanModeController::kSnapshotKey, snapshot);
        // Off beforehand, so a wrongly accepted snapshot would be visible as the tab coming back.
        display.setShowChannelsTab(false);
        // The same controller is initialized again in each round and must pick up the enabled key
        // just written, since the previous round left it switched off.
        start();
        ASSERT_TRUE(clean.enabled());
        clean.setEnabled(false);
        EXPECT_FALSE(clean.enabled()) << snapshot.toStdString();
        EXPECT_FALSE(display.showChannelsTab()) << snapshot.toStdString();
        EXPECT_EQ(prefs->getBool(CleanModeController::kEnabledKey), std::optional<bool>(false));
    }
}

TEST_F(CleanModeTest, TheFeaturePageConfirmsCleanModeOnceAndGhostModeEachTime)
{
    start();
    GhostModeController ghost;
    ghost.initialize(prefs);
    RecordingPrompts prompts;
    FeatureSettingsState page;
    page.setControllers(&clean, &ghost);
    page.setPrompts(&prompts);

    // A refusal leaves the intro unseen as well as the mode off, which is why the next attempt
    // asks again.
    prompts.answers = {false};
    page.setCleanMode(true);
    EXPECT_FALSE(clean.enabled());
    EXPECT_FALSE(clean.introSeen());
    prompts.answers = {true};
    page.setCleanMode(true);
    EXPECT_TRUE(clean.enabled());
    page.setCleanMode(false);
    // The intro was marked as seen by the accepted answer, so this switch asks nothing. The two
    // recorded titles come from the refused and the accepted attempt.
    page.setCleanMode(true);
    EXPECT_EQ(prompts.questions, (QStringList{"cleanModeTitle", "cleanModeTitle"}));
    EXPECT_TRUE(prompts.toasts.isEmpty());

    prompts.questions.clear();
    // Only switching on asks and shows a toast: on, off, on gives two questions and two toasts.
    page.setGhostMode(true);
    page.setGhostMode(false);
    page.setGhostMode(true);
    EXPECT_EQ(prompts.questions, (QStringList{"ghostModeTitle", "ghostModeTitle"}));
    EXPECT_EQ(prompts.toasts, (QStringList{"ghostModeEnabledToast", "ghostModeEnabledToast"}));
    EXPECT_TRUE(ghost.enabled());
}

TEST(TopicDisplayMode, OnlyChatReadsAsChat)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    EXPECT_EQ(TopicGroupDisplayPreference::load(prefs), TopicGroupDisplayMode::Channel);
    // The comparison is exact, without trimming or case folding: "Chat" and "chat " both fall back
    // to Channel, as a missing key does.
    for (const char *stored : {"Chat", "", "channel", "chat "}) {
        prefs->setString(TopicGroupDisplayPreference::kKey, stored);
        EXPECT_EQ(TopicGroupDisplayPreference::load(prefs), TopicGroupDisplayMode::Channel) << stored;
    }
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Chat, prefs);
    EXPECT_EQ(prefs->getString(TopicGroupDisplayPreference::kKey), QString("chat"));
    EXPECT_EQ(TopicGroupDisplayPreference::load(prefs), TopicGroupDisplayMode::Chat);
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Channel, prefs);
    EXPECT_EQ(prefs->getString(TopicGroupDisplayPreference::kKey), QString("channel"));
}

TEST(KeywordBlockerPage, AddsRemovesAndDownloadsWithOneToastEach)
{
    LoopbackHttpServer server;
    // Three plain rules and one line, "/[/", whose pattern has an unclosed bracket. The download
    // adds the three and reports the bad one in a second toast that starts with its count, 1.
    server.respond("/three.txt", {200, "one\ntwo\nthree\n/[/\n", "text/plain"});
    auto prefs = std::make_shared<MemoryPreferences>();
    KeywordBlocker blocker;
    blocker.initialize(prefs);
    RecordingPrompts prompts;
    KeywordBlockerPageState page;
    page.setBlocker(&blocker);
    page.setPrompts(&prompts);
    QSignalSpy changed(&page, &KeywordBlockerPageState::changed);

    // Blank input adds nothing, and "spam" is a duplicate of "Spam" because case is ignored. The
    // first spelling is the one kept.
    page.add("  ");
    page.add("Spam");
    page.add("spam");
    EXPECT_EQ(page.rules(), QStringList{"Spam"});
    // A change made elsewhere shows at once.
    const qsizetype before = changed.size();
    // This goes to the blocker directly, past the page, so the page has to pass on the blocker's
    // change. The number of signals is left open; at least one is required.
    blocker.replaceAll({"a", "b"});
    EXPECT_GT(changed.size(), before);
    EXPECT_EQ(page.rules(), (QStringList{"a", "b"}));
    // Removal ignores case too, so "A" takes out "a".
    page.remove("A");
    page.remove("b");
    EXPECT_TRUE(page.rules().isEmpty());

    // The spaces around the address are trimmed before it is used and stored, as the listUrl()
    // check shows.
    page.download("  " + server.baseUrl() + "/three.txt ");
    EXPECT_TRUE(page.downloading());
    // Asked for while the first download runs, this one must neither reach the server nor replace
    // the stored list address.
    page.download(server.baseUrl() + "/other.txt");
    ASSERT_TRUE(waitUntil([&] { return !page.downloading(); }));
    EXPECT_EQ(server.requests().size(), 1) << "a second download waits for the first";
    EXPECT_EQ(blocker.listUrl(), server.baseUrl() + "/three.txt");
    EXPECT_EQ(page.rules(), (QStringList{"one", "two", "three"}));
    ASSERT_EQ(prompts.toasts.size(), 2);
    EXPECT_EQ(prompts.toasts.at(0), "Added 3 rules");
    EXPECT_TRUE(prompts.toasts.at(1).startsWith("1 ")) << prompts.toasts.at(1).toStdString();

    prompts.toasts.clear();
    // All three rules are already present, so nothing is added and the toast says so. Only the
    // first toast is checked, because the list still contains its malformed line.
    page.download(server.baseUrl() + "/three.txt");
    ASSERT_TRUE(waitUntil([&] { return !page.downloading(); }));
    EXPECT_EQ(prompts.toasts.first(), "keywordBlockerRulesUpToDate");
    prompts.toasts.clear();
    // A scheme that is not HTTP ends as an ordinary failure: one toast, and downloading() goes
    // back to false.
    page.download("ftp://127.0.0.1/x");
    ASSERT_TRUE(waitUntil([&] { return !page.downloading(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"keywordBlockerDownloadFailed"});

    // A page closed during a download shows nothing later; the rules still merge.
    server.respond("/late.txt", {200, "late\n", "text/plain"});
    prompts.toasts.clear();
    // Held on the heap so it can be destroyed in the middle of a request. The blocker outlives it
    // and finishes the merge, so the wait below watches the blocker. The older `page` shares these
    // prompts and must stay silent as well.
    auto closing = std::make_unique<KeywordBlockerPageState>();
    closing->setBlocker(&blocker);
    closing->setPrompts(&prompts);
    closing->download(server.baseUrl() + "/late.txt");
    closing.reset();
    ASSERT_TRUE(waitUntil([&] { return blocker.keywords().contains("late"); }));
    EXPECT_TRUE(prompts.toasts.isEmpty());
}
