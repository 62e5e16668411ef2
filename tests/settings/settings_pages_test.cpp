/*
 * Checks the settings hub and its pages at three levels: plain state and formatting classes
 * without a window, view models talking to a scripted TDLib, and the whole shell clicked and typed
 * into in a real view. The fixtures build on each other: the first scripts TDLib and keeps the
 * privacy rules it serves, the next shows the shell and finds and clicks its items, the last opens
 * lock and keyword pages and types into them. A write changes the kept rules, so a later read
 * returns what the page has saved. The locale, the app lock and the keyword blocker are shared by
 * the whole process, so tests that change them put them back.
 */
#include "components/client_context.h"
#include "components/view_fixture.h"
#include "l10n/app_locale_controller.h"
#include "l10n/app_strings.h"
#include "l10n/localization_scope.h"
#include "settings/about_view_model.h"
#include "settings/app_lock_controller.h"
#include "settings/app_lock_pad_state.h"
#include "settings/auto_download_media_controller.h"
#include "settings/general_settings_view_model.h"
#include "settings/keyword_blocker.h"
#include "settings/language_settings_view_model.h"
#include "settings/privacy_rule_options.h"
#include "settings/privacy_security_view_model.h"
#include "settings/settings_split_state.h"
#include "settings/telegram_language_controller.h"
#include "support/await_task.h"
#include "support/decoy_lock.h"
#include "support/fake_clock.h"
#include "support/fake_td.h"
#include "support/quick_settle.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

QJsonObject rule(const char *type) { return {{"@type", QString::fromLatin1(type)}}; }
// An exception for a single user, the kind of rule that must survive a change of the general
// level.
QJsonObject users(const char *type, qint64 id)
{
    return {{"@type", QString::fromLatin1(type)}, {"user_ids", QJsonArray{id}}};
}
QJsonObject rules(const QJsonArray &list) { return {{"@type", "userPrivacySettingRules"}, {"rules", list}}; }
QJsonObject error() { return {{"@type", "error"}, {"code", 400}, {"message", "PRIVACY_REFUSED"}}; }
QJsonObject ok() { return {{"@type", "ok"}}; }

// Reduces a rule list to its type names in order. The order carries meaning, so the tests compare
// it as well.
QStringList types(const QJsonArray &list)
{
    QStringList out;
    for (const QJsonValue &v : list)
        out << v.toObject()["@type"].toString();
    return out;
}

// Answers questions at once with the preset value and records them. Unlike a real dialog it never
// suspends the caller, so a test can check the question right after the click.
class RecordingPrompts : public ScreenPrompts {
public:
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override
    {
        questions << titleKey;
        messages << options.message;
        co_return answer;
    }
    void toast(QString keyOrText) override { toasts << keyOrText; }
    QStringList questions;
    QStringList messages;
    QStringList toasts;
    bool answer = true;
};

} // namespace

TEST(SettingsSplitState, LayoutAndMasterWidthFollowTheArea)
{
    struct Case {
        qreal w, h;
        bool split;
        qreal master;
    };
    // 384 is 0.32 of 1200, while the other split areas sit at the bounds of 320 and 420. The area
    // must be at least as high as 600 to split: 1000 by 590 stays single, 800 by 600 splits. 800
    // by 1200 stays single because it is taller than wide.
    const Case cases[] = {{1200, 800, true, 384}, {900, 700, true, 320}, {1920, 1080, true, 420},
                          {800, 1200, false, 0},  {1000, 590, false, 0}, {800, 600, true, 320}};
    for (const Case &c : cases) {
        SettingsSplitState state;
        state.setWidth(c.w);
        state.setHeight(c.h);
        EXPECT_EQ(state.split(), c.split) << c.w << "x" << c.h;
        // The master width has a meaning only in the split layout; the 0 in the other cases is not
        // compared.
        if (c.split) {
            EXPECT_EQ(state.masterWidth(), c.master) << c.w << "x" << c.h;
        }
    }
}

TEST(SettingsSplitState, DividerDragStopsAtItsBoundsAndALayoutSwitchStartsAfresh)
{
    SettingsSplitState state;
    state.setWidth(1200);
    state.setHeight(800);
    // 384 plus 10 gives 394, and the far drags stop at 420 and 320. The distance beyond a bound is
    // dropped: if it were remembered, dragging 5000 out and 5000 back would end at 394 again.
    state.dragBy(10);
    EXPECT_EQ(state.masterWidth(), 394);
    state.dragBy(5000);
    EXPECT_EQ(state.masterWidth(), 420);
    state.dragBy(-5000);
    EXPECT_EQ(state.masterWidth(), 320);

    // 0.55 of 700 is below 420.
    state.setWidth(700);
    // At 800 high, the width of 700 just set is taller than wide and so single; lowering the
    // height to 640 brings the split back for the drag below.
    state.setHeight(640);
    state.dragBy(5000);
    EXPECT_DOUBLE_EQ(state.masterWidth(), 385);

    // The return value tells whether the selection changed, so choosing the same route again gives
    // false.
    EXPECT_TRUE(state.select("general"));
    EXPECT_FALSE(state.select("general"));
    EXPECT_TRUE(state.select("about"));
    EXPECT_EQ(state.selectedRoute(), "about");
    // Taller than wide: the single list, and back to the defaults.
    state.setHeight(900);
    EXPECT_FALSE(state.split());
    EXPECT_EQ(state.selectedRoute(), "");
    state.setHeight(640);
    // The 385 dragged before is forgotten by the time in the single layout, and the width starts
    // again from the default for 700, which is the lower bound.
    EXPECT_EQ(state.masterWidth(), 320);
}

TEST(SettingsSplitState, EveryHubRouteHasAPageOrAnOpenerTarget)
{
    SettingsSplitState state;
    QStringList routes;
    for (const QVariant &row : state.rows()) {
        const QString route = row.toMap()["route"].toString();
        routes << route;
        // Fails only when a route has neither a page nor a target, since such a row would do
        // nothing when clicked.
        EXPECT_FALSE(state.pageUrl(route).isEmpty() && state.targetName(route).isEmpty()) << route.toStdString();
    }
    // The profile editor and the notification settings are held here and opened from outside.
    for (const char *route : {"edit_profile", "notifications"})
        EXPECT_FALSE(state.pageUrl(route).isEmpty() || state.targetName(route).isEmpty()) << route;
    // The order is compared too, as these are the hub's rows from top to bottom.
    EXPECT_EQ(routes,
              (QStringList{"edit_profile", "notifications", "privacy", "general", "language", "feature", "appearance",
                           "display", "translation", "summary", "proxy", "about"}));
    // The routes the pages open besides the hub's.
    for (const char *route : {"sessions", "blocked", "app_lock", "backup", "keyword_blocker", "auto_delete",
                              "api_credentials", "review", "clean_mode"})
        EXPECT_FALSE(state.targetName(route).isEmpty()) << route;
    // The rescue page has an address although no hub row leads to it.
    EXPECT_FALSE(state.pageUrl("network_rescue").isEmpty());
}

TEST(PrivacyRules, LevelsFromRuleListsAndNewLevelsKeepExceptions)
{
    using O = PrivacyVisibilityOption;
    struct Case {
        QJsonArray rules;
        O level;
    };
    // The last general rule decides the level: contacts followed by nobody gives Nobody, and the
    // other way round gives Contacts. Rules about single users don't count, so a list with only
    // such a rule is read like an empty one, as Everyone.
    const Case cases[]
        = {{{rule("userPrivacySettingRuleAllowContacts"), rule("userPrivacySettingRuleRestrictAll")}, O::Nobody},
           {{rule("userPrivacySettingRuleRestrictAll"), rule("userPrivacySettingRuleAllowContacts")}, O::Contacts},
           {{}, O::Everyone},
           {{users("userPrivacySettingRuleAllowUsers", 7), rule("userPrivacySettingRuleAllowAll")}, O::Everyone},
           {{users("userPrivacySettingRuleRestrictUsers", 7)}, O::Everyone}};
    for (const Case &c : cases)
        EXPECT_EQ(PrivacyRules::visibilityFromRules(c.rules), c.level) << QJsonDocument(c.rules).toJson().constData();

    // The general rule stands between two exceptions on purpose, to show that it is taken out from
    // the middle without disturbing its neighbours.
    const QJsonArray old{users("userPrivacySettingRuleAllowUsers", 7), rule("userPrivacySettingRuleAllowAll"),
                         users("userPrivacySettingRuleRestrictUsers", 9)};
    // Drops the old general rule, keeps both exceptions in their order and appends the new general
    // rule at the end, where the reading above looks for it.
    const QJsonArray next = PrivacyRules::withLevel(old, O::Contacts);
    EXPECT_EQ(types(next),
              (QStringList{"userPrivacySettingRuleAllowUsers", "userPrivacySettingRuleRestrictUsers",
                           "userPrivacySettingRuleAllowContacts"}));
    // The exception must keep its user and not just its type.
    EXPECT_EQ(next[1].toObject()["user_ids"].toArray()[0].toInteger(), 9);
    EXPECT_EQ(PrivacyRules::visibilityFromRules(next), O::Contacts);
}

TEST(GeneralSettings, ByteSizes)
{
    // Steps are of 1024, with one decimal from KB upwards: 1536 / 1024 = 1.5. Negative sizes are
    // shown as 0 B. GB is the largest unit, so 2 to the power of 40 stays 1024.0 GB.
    const QPair<qint64, const char *> cases[]
        = {{0, "0 B"},          {-5, "0 B"},           {1023, "1023 B"},        {1536, "1.5 KB"},
           {1572864, "1.5 MB"}, {1LL << 30, "1.0 GB"}, {1LL << 40, "1024.0 GB"}};
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(GeneralSettingsViewModel::formatBytes(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(AboutViewModel, RowsFollowTheConfiguredAddressesAndActionsReachTheirTargets)
{
    AboutViewModel about;
    about.setLinks({});
    EXPECT_TRUE(about.linkRows().isEmpty());
    EXPECT_EQ(about.moreRows().size(), 4);

    // The first three addresses become link rows. The fourth, the mail address, adds a row to the
    // other group, which grows from 4 to 5.
    about.setLinks({"example.org", "t.me/example", "git.example.org/vesk", "help@example.org"});
    EXPECT_EQ(about.linkRows().size(), 3);
    EXPECT_EQ(about.moreRows().size(), 5);
    QSignalSpy links(&about, &AboutViewModel::linkRequested);
    QSignalSpy documents(&about, &AboutViewModel::documentRequested);
    QSignalSpy review(&about, &AboutViewModel::reviewRequested);
    // Three ids open links, one asks for a review, three open documents and the last is unknown.
    // The counts below add up to seven signals for eight ids, so the unknown one is ignored.
    for (const char *id : {"website", "channel", "repository", "review", "privacy", "terms", "licenses", "unknown"})
        about.activate(QString::fromLatin1(id));
    ASSERT_EQ(links.count(), 3);
    // The addresses are configured without a scheme, and https is put in front when they are
    // opened.
    EXPECT_EQ(links.at(0).at(0).toString(), "https://example.org");
    EXPECT_EQ(links.at(1).at(0).toString(), "https://t.me/example");
    EXPECT_EQ(links.at(2).at(0).toString(), "https://git.example.org/vesk");
    EXPECT_EQ(review.count(), 1);
    ASSERT_EQ(documents.count(), 3);
    // Documents are requested by position: licenses, activated third among them, is number 2.
    EXPECT_EQ(documents.at(2).at(0).toInt(), 2);
}

// The pages over the scripted TDLib.
class SettingsPagesTest : public ViewTest {
protected:
    // Starts a client on the scripted TDLib and registers the answers that the pages ask for. The
    // two rule handlers read the fixture's fields at the time of each request, so a test can make
    // reads or writes fail in the middle of its run.
    void SetUp() override
    {
        ViewTest::SetUp();
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->activeClientId() != 0; }));
        fake.respond("getUserPrivacySettingRules", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const QString setting = r["setting"].toObject()["@type"].toString();
            if (failing.contains(setting))
                return error();
            // A setting without stored rules is answered with an empty list, which counts as
            // Everyone and not as a failure.
            return rules(stored.value(setting));
        });
        fake.respond("setUserPrivacySettingRules", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            // A refused write returns before the insert, so the stored rules stay what they were,
            // just as on a server that said no.
            if (refuseWrites)
                return error();
            stored.insert(r["setting"].toObject()["@type"].toString(), r["rules"].toObject()["rules"].toArray());
            return ok();
        });
        fake.answer("getPasswordState", {{"@type", "passwordState"}, {"has_password", true}});
        // 1572864 bytes are 1.5 times 1024 times 1024, shown as "1.5 MB" by the general page.
        fake.answer("getStorageStatisticsFast",
                    {{"@type", "storageStatisticsFast"},
                     {"files_size", 1572864},
                     {"file_count", 3},
                     {"database_size", 0},
                     {"language_pack_database_size", 0},
                     {"log_size", 0}});
        fake.answer("optimizeStorage",
                    {{"@type", "storageStatistics"}, {"size", 0}, {"count", 0}, {"by_chat", QJsonArray{}}});
        // Contacts with one exception for user 42, the case in which a careless write would lose
        // something. The two settings below have one general rule each, so the three rows show
        // three different levels.
        stored.insert("userPrivacySettingShowStatus",
                      {users("userPrivacySettingRuleAllowUsers", 42), rule("userPrivacySettingRuleAllowContacts")});
        stored.insert("userPrivacySettingShowProfilePhoto", {rule("userPrivacySettingRuleAllowAll")});
        stored.insert("userPrivacySettingAllowCalls", {rule("userPrivacySettingRuleRestrictAll")});
    }
    // The models hold a plain pointer to the client, so they are freed before it, and after the
    // base fixture is done with the view that may show them.
    void TearDown() override
    {
        ViewTest::TearDown();
        models.clear();
        client.reset();
    }

    // The fixture keeps the model alive until TearDown. Ownership is fixed on the C++ side, so the
    // QML engine's garbage collection can't delete it a second time.
    template <typename T> T *keep(std::unique_ptr<T> model)
    {
        T *raw = model.get();
        QQmlEngine::setObjectOwnership(raw, QQmlEngine::CppOwnership);
        models.push_back(std::move(model));
        return raw;
    }

    // The model is returned idle; a test calls load() itself, after it has set which reads should
    // fail.
    PrivacySecurityViewModel *hubModel()
    {
        auto m = std::make_unique<PrivacySecurityViewModel>();
        m->setClient(client.get());
        m->setPrompts(&prompts);
        return keep(std::move(m));
    }
    PrivacyRuleViewModel *ruleModel(const QString &setting)
    {
        auto m = std::make_unique<PrivacyRuleViewModel>();
        m->setClient(client.get());
        m->setPrompts(&prompts);
        m->setSettingType(setting);
        return keep(std::move(m));
    }
    // Without an auto-download controller or prompts; the test that needs them sets them on the
    // result.
    GeneralSettingsViewModel *generalModel()
    {
        auto m = std::make_unique<GeneralSettingsViewModel>();
        m->setClient(client.get());
        m->setPreferences(prefs);
        return keep(std::move(m));
    }

    // Rows 0, 1 and 2 are last seen, profile photo and calls. The row must exist already when this
    // is called, and its value is empty until an answer has come in.
    static QString value(const PrivacySecurityViewModel *m, int row)
    {
        return m->ruleRows().at(row).toMap()["value"].toString();
    }

    int count(const QString &type) const { return int(fake.requestsOf(type).size()); }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::unique_ptr<TdClient> client;
    RecordingPrompts prompts;
    std::vector<std::unique_ptr<QObject>> models;
    QHash<QString, QJsonArray> stored;
    // Names of settings whose reads are answered with an error.
    QSet<QString> failing;
    bool refuseWrites = false;
};

// A rule that can't be read shows a failure text. Showing a level such as Everyone instead would
// tell the user something that nobody has confirmed.
TEST_F(SettingsPagesTest, PrivacyHubShowsEachLevelOrAFailureNeverADefault)
{
    failing.insert("userPrivacySettingAllowCalls");
    PrivacySecurityViewModel *m = hubModel();
    m->load();
    // Empty texts mean that an answer is still out, so the wait covers the three rules and the
    // password state, which arrive separately.
    ASSERT_TRUE(waitUntil([&] {
        return !value(m, 0).isEmpty() && !value(m, 1).isEmpty() && !value(m, 2).isEmpty()
            && !m->passwordLabel().isEmpty();
    }));
    EXPECT_EQ(value(m, 0), "privacyVisibilityContacts");
    EXPECT_EQ(value(m, 1), "privacyVisibilityEveryone");
    EXPECT_EQ(value(m, 2), "privacyLoadFailed");
    EXPECT_EQ(m->passwordLabel(), "privacyEnabled");

    // Back from the calls page: only that rule is read again.
    failing.clear();
    // Counted before the reload, to show that returning from one rule's page costs one request and
    // not three.
    const int before = count("getUserPrivacySettingRules");
    m->reloadRule("userPrivacySettingAllowCalls");
    ASSERT_TRUE(waitUntil([&] { return value(m, 2) == "privacyVisibilityNobody"; }));
    ASSERT_EQ(count("getUserPrivacySettingRules"), before + 1);
    EXPECT_EQ(fake.requestsOf("getUserPrivacySettingRules").last().request["setting"].toObject()["@type"],
              "userPrivacySettingAllowCalls");
}

TEST_F(SettingsPagesTest, PrivacyHubWithoutPasswordAnswerShowsNoState)
{
    fake.answer("getPasswordState", error());
    PrivacySecurityViewModel *m = hubModel();
    // The signal comes once per rule, so three of them mean that the three rule answers have been
    // handled.
    QSignalSpy rows(m, &PrivacySecurityViewModel::rulesChanged);
    m->load();
    ASSERT_TRUE(waitUntil([&] { return rows.count() == 3 && count("getPasswordState") == 1; }));
    // The count above proves that the password request was sent, not that its answer arrived; the
    // pending events bring the answer in before the label is checked.
    QCoreApplication::processEvents();
    // Empty means unknown. "Off" would be a claim about the account that the failed request
    // doesn't support.
    EXPECT_EQ(m->passwordLabel(), "");
}

TEST_F(SettingsPagesTest, ChoosingALevelKeepsTheExceptionsAndARefusalRollsBack)
{
    PrivacyRuleViewModel *m = ruleModel("userPrivacySettingShowStatus");
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    // Levels are numbered 0 for Everyone, 1 for Contacts and 2 for Nobody.
    EXPECT_EQ(m->selected(), 1);
    EXPECT_EQ(m->exceptionCount(), 1);

    m->select(2);
    // The choice shows at once, before TDLib has answered.
    EXPECT_EQ(m->selected(), 2);
    ASSERT_TRUE(waitUntil([&] { return count("setUserPrivacySettingRules") == 1 && !m->saving(); }));
    // The exception for user 42 is still there, and the new general rule has replaced the one for
    // contacts.
    EXPECT_EQ(types(stored["userPrivacySettingShowStatus"]),
              (QStringList{"userPrivacySettingRuleAllowUsers", "userPrivacySettingRuleRestrictAll"}));
    EXPECT_TRUE(prompts.toasts.isEmpty());

    refuseWrites = true;
    m->select(0);
    EXPECT_EQ(m->selected(), 0);
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    // Goes back to 2, the last level that was really saved, and not to the 1 found when the page
    // was loaded.
    EXPECT_EQ(m->selected(), 2);
    EXPECT_EQ(prompts.toasts, QStringList{"editProfileSaveFailed"});
    EXPECT_EQ(types(stored["userPrivacySettingShowStatus"]).last(), "userPrivacySettingRuleRestrictAll");
}

TEST_F(SettingsPagesTest, AFailedRuleReadShowsNoLevelAndWritesNothing)
{
    failing.insert("userPrivacySettingShowProfilePhoto");
    PrivacyRuleViewModel *m = ruleModel("userPrivacySettingShowProfilePhoto");
    m->load();
    ASSERT_TRUE(waitUntil([&] { return !m->loading(); }));
    EXPECT_TRUE(m->loadFailed());
    EXPECT_EQ(m->selected(), -1);
    // Must do nothing: a new list is built from the old one's exceptions, and those are unknown
    // after a failed read. Writing anyway would erase them.
    m->select(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(m->selected(), -1);
    EXPECT_EQ(count("setUserPrivacySettingRules"), 0);
}

TEST_F(SettingsPagesTest, CacheSizeLoadsClearsAndReloadsAndASilentTdlibEndsInADash)
{
    FakeClock clock;
    GeneralSettingsViewModel *m = generalModel();
    m->start();
    // A clear asked for while the size loads does nothing.
    m->clearCache();
    ASSERT_TRUE(waitUntil([&] { return !m->loadingCache(); }));
    EXPECT_EQ(m->cacheSizeText(), "1.5 MB");
    EXPECT_EQ(count("optimizeStorage"), 0);

    // The answer for the read that follows the clear. It is set before clearCache(), because that
    // read starts without further action from the test.
    fake.answer("getStorageStatisticsFast",
                {{"@type", "storageStatisticsFast"},
                 {"files_size", 0},
                 {"file_count", 0},
                 {"database_size", 0},
                 {"language_pack_database_size", 0},
                 {"log_size", 0}});
    m->clearCache();
    EXPECT_TRUE(m->clearingCache());
    // A second call while the first is running is ignored, which the single optimizeStorage
    // request below confirms.
    m->clearCache();
    ASSERT_TRUE(waitUntil([&] { return !m->clearingCache() && !m->loadingCache() && m->cacheSizeText() == "0 B"; }));
    ASSERT_EQ(count("optimizeStorage"), 1);
    const QJsonObject sent = fake.requestsOf("optimizeStorage").first().request;
    // Zero in each limit asks TDLib to keep nothing. The default of -1 tells a field that is
    // absent from one that is really 0.
    for (const char *field : {"size", "ttl", "count", "immunity_delay", "chat_limit"})
        EXPECT_EQ(sent[field].toInt(-1), 0) << field;
    // One read from start() and one after the clear.
    EXPECT_EQ(count("getStorageStatisticsFast"), 2);

    fake.neverAnswer("getStorageStatisticsFast");
    GeneralSettingsViewModel *late = generalModel();
    // A short limit makes the model give up quickly on the request that is never answered. The
    // loading state must end then, with a dash in place of a size.
    late->setTimeLimit(std::chrono::milliseconds(50));
    late->start();
    ASSERT_TRUE(waitUntil([&] { return !late->loadingCache(); }));
    EXPECT_EQ(late->cacheSizeText(), "—");
}

TEST_F(SettingsPagesTest, EnterToSendIsStoredAndReadBack)
{
    GeneralSettingsViewModel *m = generalModel();
    m->start();
    EXPECT_FALSE(m->enterToSend());
    m->setEnterToSend(true);
    EXPECT_EQ(prefs->getBool("enterToSend"), std::optional<bool>(true));
    // A second model over the same preferences proves that the value was stored and doesn't just
    // live in the first model.
    GeneralSettingsViewModel *again = generalModel();
    again->start();
    EXPECT_TRUE(again->enterToSend());
}

namespace {

// Describes a finished pack: its translated count equals its total. The name, the native name and
// the official flag are what the page's texts depend on.
QJsonObject pack(const QString &id, const QString &name, const QString &nativeName, bool official)
{
    return {{"@type", "languagePackInfo"},
            {"id", id},
            {"base_language_pack_id", ""},
            {"name", name},
            {"native_name", nativeName},
            {"plural_code", id},
            {"is_official", official},
            {"is_rtl", false},
            {"is_beta", false},
            {"is_installed", true},
            {"total_string_count", 10},
            {"translated_string_count", 10},
            {"local_string_count", 0},
            {"translation_url", ""}};
}

// Returns an empty map when the pack isn't listed. Its "selected" then reads as false as well, so
// the test checks the subtitles first to be sure that both rows exist.
QVariantMap packRow(const LanguageSettingsViewModel &m, const QString &id)
{
    for (const QVariant &row : m.packs()) {
        if (row.toMap()["id"] == id)
            return row.toMap();
    }
    return {};
}

} // namespace

TEST_F(SettingsPagesTest, LanguageTextsFollowTheControllersAndChoicesReachThem)
{
    fake.answer("setOption", ok());
    fake.answer("getLocalizationTargetInfo",
                {{"@type", "localizationTargetInfo"},
                 {"language_packs",
                  QJsonArray{pack("en", "English", "English", true), pack("fr-x", "French", "Français", false)}}});
    fake.answer("getLanguagePackStrings", {{"@type", "languagePackStrings"}, {"strings", QJsonArray{}}});
    // Pins the system language, so that the texts for following the system don't depend on the
    // machine that runs the test.
    LocalizationScope::setSystemLocaleProvider([] { return AppLocale(QStringLiteral("en")); });
    // No locale of its own means following the system, which is the provider's English from the
    // line above.
    LocalizationScope::shared().setLocale(std::nullopt);
    AppLocaleController locale(prefs);
    TelegramLanguageController telegram(client.get());
    telegram.setQueryTimeLimit(std::chrono::seconds(5));
    awaitTask(telegram.syncAppLocale(std::nullopt));
    awaitTask(telegram.initialize(prefs));
    LanguageSettingsViewModel m;
    m.setControllers(&locale, &telegram);
    // Loading can be over before a pack is applied, so the wait asks for both.
    ASSERT_TRUE(waitUntil([&] { return !telegram.isLoading() && telegram.appliedPackId(); }));

    // Expected texts come from the English table itself, so rewording a string doesn't break the
    // test.
    const auto en = [](const char *key) { return AppStrings::tForLocale("en", QString::fromLatin1(key)); };
    EXPECT_EQ(m.appLabel(), en("appLocaleFollowSystem"));
    EXPECT_EQ(m.telegramSummary(),
              en("languageTelegramFollowVesk") + " · "
                  + AppStrings::interpolate(en("languageTelegramUsing"), {{"value1", "English"}}));
    EXPECT_TRUE(m.followsApp());
    EXPECT_EQ(packRow(m, "en")["subtitle"].toString(), en("languageTelegramOfficial"));
    // An official pack is labelled as such, while another one shows its English name below the
    // native one.
    EXPECT_EQ(packRow(m, "fr-x")["subtitle"].toString(), "French");
    // While Telegram's language follows the app, no pack counts as chosen, even though the English
    // one is in use.
    EXPECT_FALSE(packRow(m, "en")["selected"].toBool());

    QSignalSpy changed(&m, &LanguageSettingsViewModel::changed);
    m.choosePack("fr-x");
    ASSERT_TRUE(waitUntil([&] { return !m.loading() && packRow(m, "fr-x")["selected"].toBool(); }));
    EXPECT_EQ(m.telegramSummary(), "Français");
    EXPECT_FALSE(m.followsApp());
    EXPECT_FALSE(m.showError());
    EXPECT_GT(changed.count(), 0);
    // The chosen pack again: the controller sees no change.
    const int loads = count("getLanguagePackStrings");
    m.choosePack("fr-x");
    QCoreApplication::processEvents();
    EXPECT_EQ(count("getLanguagePackStrings"), loads);

    m.chooseAppLanguage("zh-Hant");
    // Counts the selected rows instead of looking for one, so a row left selected from before
    // would be found.
    int selected = 0;
    for (const QVariant &row : m.appLanguages()) {
        if (row.toMap()["selected"].toBool()) {
            ++selected;
            EXPECT_EQ(row.toMap()["tag"].toString(), "zh-Hant");
        }
    }
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(prefs->getString("app.locale"), std::optional<QString>("zh-Hant"));
    // An empty tag means following the system. The stored key is removed, not set to an empty
    // text, and the first row, which stands for this choice, is selected.
    m.chooseAppLanguage("");
    EXPECT_FALSE(prefs->containsKey("app.locale"));
    EXPECT_TRUE(m.appLanguages().first().toMap()["selected"].toBool());
    // Ends the controller's work while the client still exists; the client is freed later, in
    // TearDown.
    telegram.dispose();
    // The provider is static and would otherwise fix the system language for the tests that
    // follow.
    LocalizationScope::setSystemLocaleProvider({});
}

// The shell and its pages as the user sees them.
class SettingsShellTest : public SettingsPagesTest {
protected:
    // The engine and the client are both made by the base fixtures, so the client can be installed
    // only after their SetUp has run.
    void SetUp() override
    {
        SettingsPagesTest::SetUp();
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        // The engine lets go of the client before the base TearDown frees it.
        ClientContext::install(*view->engine(), nullptr);
        SettingsPagesTest::TearDown();
    }

    // Shows the shell at the given size on an outer StackView, next to a toast host. A taller than
    // wide size gives the single layout and a wide one the split.
    QQuickItem *showShell(QSize size)
    {
        QQuickItem *root = show(QStringLiteral("import Vesk.Settings\nItem {\n StackView { objectName: \"outer\";"
                                               " anchors.fill: parent; initialItem: SettingsShell {"
                                               " versionText: \"1.2.3\" } }\n ToastHost {}\n}\n"),
                                size);
        // Each call builds new items, so the pointer is looked up again; one kept from an earlier
        // call would point to a shell that has gone.
        shell = find("settingsShell");
        return root;
    }

    // Scrolls the page list holding the item until the item shows.
    static void reveal(QQuickItem *item)
    {
        // Climbs from the item to the enclosing list by its object name. An item outside such a
        // list needs no scrolling, and the function returns.
        QQuickItem *list = item->parentItem();
        while (list && list->objectName() != QLatin1String("pageList"))
            list = list->parentItem();
        if (!list)
            return;
        // The position is relative to the visible frame and not to the list's content, which is
        // why the scroll offset is added below. With an offset of 100 and an item at 900, the new
        // offset is 980 and the item ends 20 below the top edge.
        const qreal y = item->mapToItem(list, QPointF(0, 0)).y();
        const qreal contentY = list->property("contentY").toReal();
        if (y < 0 || y + item->height() > list->height())
            list->setProperty("contentY", std::max<qreal>(0, contentY + y - 20));
    }
    // Scrolls the item into view and waits for the movement to end before working out its centre.
    // A centre taken while things move would send the click somewhere else.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        reveal(item);
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    }
    // Finds the item only if it is showing and returns null otherwise. find() also returns hidden
    // items, so the waits for a page to go away use this one.
    QQuickItem *visible(const char *name) const
    {
        return quicktest::findIn(view->contentItem(), QString::fromLatin1(name), true);
    }

    // Light and dark shots of what is shown, under <output>/settings.
    void snap(const QString &name)
    {
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        quicktest::shotBoth(view.get(), QStringLiteral("settings"), name, *theme);
    }

    // Belongs to the view; set by showShell() and null when the shell wasn't found.
    QQuickItem *shell = nullptr;
};

// In the split layout a hub row replaces what the right pane shows, so a page doesn't pile up on
// the one before it and needs no way back.
TEST_F(SettingsShellTest, WideAreaSplitsIntoHubAndPageWithOneHighlightedRow)
{
    ASSERT_TRUE(showShell({1200, 800}));
    ASSERT_TRUE(shell);
    auto *state = shell->property("layout").value<SettingsSplitState *>();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->split());
    // The same width that the layout state computes for 1200 by 800, here measured on the item
    // itself.
    EXPECT_EQ(find("settingsMaster")->width(), 384);
    EXPECT_FALSE(visible("hubRowChevron"));
    ASSERT_TRUE(visible("settingsEmpty"));
    EXPECT_EQ(find<QQuickItem>("hubRowTrailing")->property("text").toString(), "v1.2.3");
    snap("hub-split-1200x800");

    click(find("hubRow_general"));
    ASSERT_TRUE(waitUntil([&] { return visible("generalSettingsView"); }));
    click(find("hubRow_about"));
    // Both halves matter: the new page must be there and the old one gone from the pane.
    ASSERT_TRUE(waitUntil([&] { return visible("aboutView") && !visible("generalSettingsView"); }));
    EXPECT_EQ(state->selectedRoute(), "about");
    EXPECT_FALSE(visible("settingsEmpty"));

    // The proxy page has no back control as the pane's first page.
    fake.answer("getProxies", {{"@type", "addedProxies"}, {"proxies", QJsonArray{}}});
    click(find("hubRow_proxy"));
    ASSERT_TRUE(waitUntil([&] { return visible("proxyView"); }));
    EXPECT_FALSE(find("proxyView")->property("showBack").toBool());

    // A row whose page lives elsewhere goes to the shell's openers.
    const auto targets = quicktest::spyOn(shell, "targetRequested(QString,QQuickItem*)");
    // No page opens here. The shell only passes the route on in a signal, for the surrounding app
    // to act on.
    click(find("hubRow_summary"));
    ASSERT_EQ(targets->count(), 1);
    EXPECT_EQ(targets->at(0).at(0).toString(), "summary");
}

// 700 by 900 is taller than wide, so the hub fills the window and each row pushes a page over it
// that has to offer a way back.
TEST_F(SettingsShellTest, NarrowAreaPushesEveryPageOverTheHub)
{
    ASSERT_TRUE(showShell({700, 900}));
    EXPECT_TRUE(visible("hubRowChevron"));
    snap("hub-single-700x900");
    struct Case {
        const char *row;
        const char *page;
    };
    // This fixture doesn't script the proxy requests by default, so the proxy page gets an empty
    // list to finish loading with.
    fake.answer("getProxies", {{"@type", "addedProxies"}, {"proxies", QJsonArray{}}});
    for (const Case &c :
         {Case{"hubRow_privacy", "privacySecurityView"}, Case{"hubRow_general", "generalSettingsView"},
          Case{"hubRow_language", "languageSettingsView"}, Case{"hubRow_feature", "featureSettingsView"},
          Case{"hubRow_about", "aboutView"}, Case{"hubRow_proxy", "proxyView"}}) {
        click(find(c.row));
        ASSERT_TRUE(waitUntil([&] { return visible(c.page); })) << c.page;
        EXPECT_TRUE(find(c.page)->property("showBack").toBool()) << c.page;
        // Looks for the back button inside the page, since other pages on the stack can have one
        // of the same name.
        click(quicktest::findIn(find(c.page), QStringLiteral("backButton")));
        // The hub has to be uncovered again before the loop can click its next row.
        ASSERT_TRUE(waitUntil([&] { return !visible(c.page); })) << c.page;
    }
}

TEST_F(SettingsShellTest, LogOutAsksFirstThenClosesAndReports)
{
    ASSERT_TRUE(showShell({700, 900}));
    auto *state = shell->property("layout").value<SettingsSplitState *>();
    // Puts the recording prompts in the place of the shell's dialog, so the question is answered
    // without a click.
    state->setPrompts(&prompts);
    const auto logOut = quicktest::spyOn(shell, "logOutRequested()");
    prompts.answer = false;
    click(find("logOutRow"));
    ASSERT_EQ(prompts.questions, QStringList{"settingsLogOut"});
    EXPECT_EQ(prompts.messages, QStringList{"settingsLogOutConfirm"});
    // The question has been answered with no, and asking alone must not log anyone out.
    EXPECT_EQ(logOut->count(), 0);
    prompts.answer = true;
    click(find("logOutRow"));
    ASSERT_TRUE(waitUntil([&] { return logOut->count() == 1; }));
}

TEST_F(SettingsShellTest, PrivacyPagesShowAndSetLevels)
{
    ASSERT_TRUE(showShell({1200, 800}));
    click(find("hubRow_privacy"));
    // The rows are looked up again on each try, because the page rebuilds them as the levels
    // arrive and an older pointer would go stale.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *row = find("ruleRow_userPrivacySettingAllowCalls");
        return row && row->property("detail").toString() == "privacyVisibilityNobody"
            && find("twoStepRow")->property("detail").toString() == "privacyEnabled";
    }));
    snap("privacy");
    click(find("ruleRow_userPrivacySettingShowStatus"));
    // The last-seen rule opens with level 1, Contacts, as it is stored in SetUp.
    ASSERT_TRUE(waitUntil([&] {
        return visible("privacyRuleView") && find("levelRow1") && find("levelRow1")->property("selected").toBool();
    }));
    snap("privacy-rule");
    click(find("levelRow0"));
    ASSERT_TRUE(waitUntil([&] { return count("setUserPrivacySettingRules") == 1; }));
    // Everyone is appended after the kept exception.
    EXPECT_EQ(types(stored["userPrivacySettingShowStatus"]),
              (QStringList{"userPrivacySettingRuleAllowUsers", "userPrivacySettingRuleAllowAll"}));
    // Back on the hub, the last-seen row reads its level again.
    click(quicktest::findIn(find("privacyRuleView"), QStringLiteral("backButton")));
    // The rule's page wrote through its own model, so the hub shows the new level only if it reads
    // the rule again on return.
    ASSERT_TRUE(waitUntil([&] {
        return find("ruleRow_userPrivacySettingShowStatus")->property("detail").toString()
            == "privacyVisibilityEveryone";
    }));
}

// A hub row tapped while the pane still moves to a page of its own: the pane takes the row's
// page once the move ends, and then settles and answers presses.
TEST_F(SettingsShellTest, AHubRowTappedWhileThePaneMovesTakesThePaneAfterTheMove)
{
    ASSERT_TRUE(showShell({1200, 800}));
    click(find("hubRow_privacy"));
    // The rows are made anew as the levels arrive.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *row = find("ruleRow_userPrivacySettingAllowCalls");
        return row && row->property("detail").toString() == "privacyVisibilityNobody"
            && find("twoStepRow")->property("detail").toString() == "privacyEnabled";
    }));
    click(find("ruleRow_userPrivacySettingShowStatus"));
    QQuickItem *panePages = find("settingsDetailPages");
    // Makes sure that the next tap really falls into the move; if the page had already arrived,
    // the test would pass without testing anything.
    ASSERT_TRUE(panePages->property("busy").toBool()) << "the rule page did not start moving in";
    // Clicks directly, because the fixture's click() waits for the window to settle first and the
    // move would be over by then.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(find("hubRow_general")));
    EXPECT_TRUE(quicktest::waitUntilSettled(view.get(), 5000));
    EXPECT_FALSE(panePages->property("busy").toBool());
    // A stack view cleared during a move keeps the move's transitions running.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const char *name : {"pushEnter", "pushExit", "popEnter", "popExit", "replaceEnter", "replaceExit"}) {
                if (panePages->property(name).value<QObject *>()->property("running").toBool())
                    return false;
            }
            return true;
        },
        5000));
    EXPECT_TRUE(waitUntil([&] { return visible("generalSettingsView") && !visible("privacyRuleView"); }));
    // A depth of 1 shows that the new page took the place of the rule page and its parent and
    // doesn't lie on top of them.
    EXPECT_EQ(panePages->property("depth").toInt(), 1);
    // A further click proves that the pane still reacts and wasn't left stuck in the interrupted
    // move.
    click(find("hubRow_about"));
    EXPECT_TRUE(waitUntil([&] { return visible("aboutView") != nullptr; }));
}

TEST_F(SettingsShellTest, EveryPageLooksFinishedAtBothSizes)
{
    fake.answer("getProxies", {{"@type", "addedProxies"}, {"proxies", QJsonArray{}}});
    // Both sizes give the split layout: 800 by 600 is the smallest area with it among the sizes
    // tested here, 1920 by 1080 a full screen.
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        ASSERT_TRUE(showShell(size));
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        snap("hub" + suffix);
        // Language comes last for a reason: the app language row clicked after the loop is on that
        // page.
        for (const char *route : {"privacy", "general", "feature", "about", "language"}) {
            click(find(QByteArray("hubRow_") + route));
            ASSERT_TRUE(waitUntil(
                [&] { return shell->property("layout").value<SettingsSplitState *>()->selectedRoute() == route; }));
            ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
            snap(QString::fromLatin1(route) + suffix);
        }
        click(find("appLanguageRow"));
        ASSERT_TRUE(waitUntil([&] { return visible("appLanguageView"); }));
        snap("app-language" + suffix);
    }
}

TEST_F(SettingsShellTest, TextsFollowALanguageSwitchAtOnce)
{
    LocalizationScope::shared().setLocale(AppLocale(QStringLiteral("en")));
    ASSERT_TRUE(showShell({700, 900}));
    // The same item is kept across the switch. Its text has to change in place, without the page
    // being built anew.
    QQuickItem *title = quicktest::findIn(find("hubRow_language"), QStringLiteral("hubRowTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Language");
    LocalizationScope::shared().setLocale(AppLocale(QStringLiteral("de")));
    // Waits for any other text first and compares it with the German table afterwards, so a wrong
    // translation is reported as such and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return title->property("text").toString() != "Language"; }));
    EXPECT_EQ(title->property("text").toString(), AppStrings::tForLocale("de", "languageTitle"));
    // The locale is shared by the process, and later tests read English texts.
    LocalizationScope::shared().setLocale(AppLocale(QStringLiteral("en")));
}

namespace {

// The photo limit sent for a network kind in one request.
int photoLimit(const FakeTdRequest &r) { return r.request["settings"].toObject()["max_photo_file_size"].toInt(-1); }
QString network(const FakeTdRequest &r) { return r.request["type"].toObject()["@type"].toString(); }

} // namespace

TEST_F(SettingsPagesTest, AutoDownloadSwitchesPushThePolicyAndARefusalFlipsBackWithAToast)
{
    fake.answer("setAutoDownloadSettings", ok());
    AutoDownloadMediaController controller(client.get());
    controller.initialize(prefs);
    GeneralSettingsViewModel *m = generalModel();
    m->setAutoDownload(&controller);
    m->setPrompts(&prompts);

    m->setWifiHighResImages(true);
    EXPECT_TRUE(controller.wifiHighResImages());
    // One switch sends two requests, one for Wi-Fi and one for mobile data.
    ASSERT_TRUE(waitUntil([&] { return !controller.isApplying() && count("setAutoDownloadSettings") == 2; }));
    // Wi-Fi gets 20971520 bytes, which is 20 times 1024 times 1024; mobile data, whose switch is
    // off, gets 0.
    for (const FakeTdRequest &r : fake.requestsOf("setAutoDownloadSettings"))
        EXPECT_EQ(photoLimit(r), network(r) == "networkTypeWiFi" ? 20971520 : 0) << network(r).toStdString();
    EXPECT_EQ(prefs->getBool(AutoDownloadMediaController::kWifiKey), std::optional<bool>(true));

    fake.answer("setAutoDownloadSettings", error());
    m->setMobileHighResImages(true);
    // The switch flips before TDLib has answered, and flips back further down when the refusal
    // arrives.
    EXPECT_TRUE(controller.mobileHighResImages());
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"generalAutoDownloadFailed"});
    EXPECT_FALSE(controller.mobileHighResImages());
    // The stored value is undone as well. Otherwise the refused choice would be back at the next
    // start.
    EXPECT_EQ(prefs->getBool(AutoDownloadMediaController::kMobileKey), std::optional<bool>(false));
    controller.dispose();
}

TEST_F(SettingsPagesTest, ChangesDuringAPushMergeIntoOneMoreWhoseRefusalReachesThem)
{
    // The first push is answered, the one after it refused.
    int answered = 0;
    // A push is two requests, so the first two answers are good and those after them are errors.
    fake.respond("setAutoDownloadSettings", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        return ++answered <= 2 ? ok() : error();
    });
    // The delay keeps the first push under way while the three other changes are made; without it
    // they might each find the controller idle.
    fake.delay("setAutoDownloadSettings", 50);
    AutoDownloadMediaController controller(client.get());
    controller.initialize(prefs);
    bool firstDone = false;
    int refused = 0;
    // Awaits a change and notes how it ended. The lambda has captures and is itself a coroutine,
    // so it must stay alive until its tasks are done; as a named local it does, because the wait
    // below comes before the end of the test.
    auto run = [&](QCoro::Task<> task, bool *done) -> QCoro::Task<> {
        try {
            co_await std::move(task);
            if (done)
                *done = true;
        } catch (const std::exception &) {
            ++refused;
        }
    };
    // The task is not awaited here: QCoro runs it up to its first suspension at once, so the push
    // is already under way when the next line looks.
    run(controller.setWifiHighResImages(true), &firstDone);
    ASSERT_TRUE(controller.isApplying());
    run(controller.setMobileHighResImages(true), nullptr);
    run(controller.setMobileHighResImages(false), nullptr);
    run(controller.setWifiHighResImages(false), nullptr);
    // Three refusals from one failed push: each caller whose change was merged into it gets the
    // error.
    ASSERT_TRUE(waitUntil([&] { return firstDone && refused == 3 && !controller.isApplying(); }));
    // One push for the first change and exactly one more for the three after it.
    ASSERT_EQ(count("setAutoDownloadSettings"), 4);
    // Skips the first push. The one after it carries the final state of the three changes, both
    // switches off, and not the steps in between.
    for (const FakeTdRequest &r : fake.requestsOf("setAutoDownloadSettings").mid(2))
        EXPECT_EQ(photoLimit(r), 0) << network(r).toStdString();
    // Each refused change is undone.
    EXPECT_TRUE(controller.wifiHighResImages());
    EXPECT_FALSE(controller.mobileHighResImages());
    controller.dispose();
}

TEST_F(SettingsPagesTest, AuthorizationReadyPushesThePolicy)
{
    fake.answer("setAutoDownloadSettings", ok());
    // Stored before the controller reads its preferences, as if left by an earlier run.
    prefs->setBool(AutoDownloadMediaController::kMobileKey, true);
    AutoDownloadMediaController controller(client.get());
    controller.initialize(prefs);
    EXPECT_TRUE(controller.mobileHighResImages());
    // Reading the preferences alone sends nothing; the policy waits until the account is signed
    // in.
    EXPECT_EQ(count("setAutoDownloadSettings"), 0);
    // Feeds the client the update that TDLib sends once sign-in is complete, which is the signal
    // the controller pushes on.
    client->emitLocalUpdate({{"@type", "updateAuthorizationState"},
                             {"authorization_state", QJsonObject{{"@type", "authorizationStateReady"}}}});
    ASSERT_TRUE(waitUntil([&] { return count("setAutoDownloadSettings") == 2 && !controller.isApplying(); }));
    for (const FakeTdRequest &r : fake.requestsOf("setAutoDownloadSettings"))
        EXPECT_EQ(photoLimit(r), network(r) == "networkTypeMobile" ? 20971520 : 0);
    controller.dispose();
}

// The app lock's and the keyword blocker's screens in the real views.
class LockScreensTest : public SettingsShellTest {
protected:
    // Gives the shared blocker fresh, empty preferences, so that rules added by a test don't
    // filter anything in a later one.
    void TearDown() override
    {
        KeywordBlocker::shared().initialize(std::make_shared<MemoryPreferences>());
        SettingsShellTest::TearDown();
    }
    // The shell at the size with the route's page opened from it.
    QQuickItem *showRoute(const QString &route, QSize size)
    {
        QQuickItem *root = showShell(size);
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
        EXPECT_TRUE(shell);
        // openTop is a function in the shell's QML, so it is called by name, and its argument has
        // to be wrapped as a QVariant to match.
        if (shell)
            QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, route));
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
        return root;
    }
    // Sends keys to the window and not to an item, so the digits go wherever the focus is. This
    // also checks that the pad or dialog has taken it.
    void typeDigits(const char *digits)
    {
        for (const char *d = digits; *d; ++d)
            QTest::keyClick(view.get(), *d);
    }
    // Sends each character as text on an unknown key, since characters such as a backslash need no
    // key code of their own that way.
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, view.get(), Qt::Key_unknown, QString(c), {});
    }
    // A shot at both sizes the screens are looked at; a route's page is opened again after
    // the resize (the shell lets its pages go when its layout changes).
    void snapSizes(const QString &name, const QString &route = {})
    {
        // The small size comes last, so the window is at 800 by 600 when the caller goes on.
        for (QSize size : {QSize(1920, 1080), QSize(800, 600)}) {
            view->resize(size);
            if (!route.isEmpty()) {
                ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
                QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, route));
            }
            snap(name + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()));
        }
    }
};

TEST_F(LockScreensTest, TheGateCoversTheContentUntilThePinIsTypedOnThePad)
{
    DecoyLock lock;
    AppLockController::shared().lock();
    ASSERT_TRUE(show(QStringLiteral("import Vesk.Settings\nAppLockGate {\n Rectangle { objectName: \"content\";"
                                    " anchors.fill: parent; color: \"red\" }\n}\n"),
                     {800, 600}));
    ASSERT_TRUE(visible("appLockPinPad"));
    EXPECT_TRUE(visible("content")) << "the content stays alive under the pad";
    snapSizes(QStringLiteral("app-lock-gate"));
    // Two digits from the pad and one from the keyboard have to land in the same entry, three in
    // all.
    click(visible("pinKey_1"));
    click(visible("pinKey_1"));
    typeDigits("1");
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_EQ(find("appLockPinPad")->property("pad").value<AppLockPadState *>()->digitCount(), 3);
    snapSizes(QStringLiteral("app-lock-pin-pad"));
    click(visible("forgotPinButton"));
    ASSERT_TRUE(visible("forgotConfirm"));
    snapSizes(QStringLiteral("app-lock-forgot"));
    // Cancelling leads back to the pad, which still accepts the PIN and opens the gate.
    click(visible("forgotCancelButton"));
    typeDigits("1111");
    ASSERT_TRUE(waitUntil([&] { return !visible("appLockPinPad"); }));
    EXPECT_FALSE(AppLockController::shared().locked());
    // Inactive again: the pad is back at once, with nothing typed.
    AppLockController::shared().onLifecycle(Qt::ApplicationInactive);
    ASSERT_TRUE(waitUntil([&] { return visible("appLockPinPad") != nullptr; }));
    EXPECT_EQ(find("appLockPinPad")->property("pad").value<AppLockPadState *>()->digitCount(), 0);
}

TEST_F(LockScreensTest, TheLockPageSetsAPinThroughItsDialog)
{
    auto lockPrefs = std::make_shared<MemoryPreferences>();
    // Few rounds keep the PIN hashing quick in the test. The setting is static and is returned to
    // 0 at the end.
    AppLockController::setHashIterations(16);
    // Separate preferences for the lock keep its PIN out of those used by the fixture.
    AppLockController::shared().initialize(lockPrefs);
    ASSERT_TRUE(showRoute(QStringLiteral("app_lock"), {800, 600}));
    ASSERT_TRUE(visible("appLockView"));
    snapSizes(QStringLiteral("app-lock-settings-off"), QStringLiteral("app_lock"));
    click(visible("appLockEnableRow"));
    ASSERT_TRUE(waitUntil([&] { return visible("pinDialogContent") != nullptr; }));
    typeDigits("4321");
    snap(QStringLiteral("app-lock-pin-dialog-800x600"));
    click(visible("pinOkButton"));
    ASSERT_TRUE(waitUntil([&] { return visible("pinDialogContent") != nullptr; }));
    // The PIN is entered a second time to confirm it. The first entry was sent with the OK button
    // and this one with the Return key, so both ways are covered.
    typeDigits("4321");
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return AppLockController::shared().enabled(); }));
    // Setting a PIN turns the lock on without shutting out the user who has just typed it.
    EXPECT_FALSE(AppLockController::shared().locked());
    ASSERT_TRUE(waitUntil([&] { return visible("appLockDecoyRow") != nullptr; }));
    EXPECT_TRUE(visible("appLockChangePinRow"));
    snapSizes(QStringLiteral("app-lock-settings-on"), QStringLiteral("app_lock"));
    view->resize(1920, 1080);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    // Resizing made the shell drop the opened page, so it is opened again before its row is
    // clicked.
    QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, QStringLiteral("app_lock")));
    ASSERT_TRUE(waitUntil([&] { return visible("appLockChangePinRow") != nullptr; }));
    click(visible("appLockChangePinRow"));
    ASSERT_TRUE(waitUntil([&] { return visible("pinDialogContent") != nullptr; }));
    typeDigits("12");
    snap(QStringLiteral("app-lock-pin-dialog-1920x1080"));
    // Leaves with two digits typed; the PIN set above must not be touched by an unfinished change.
    click(visible("pinCancelButton"));
    ASSERT_TRUE(waitUntil([&] { return !visible("pinDialogContent"); }));
    // The controller is shared, and a lock left on would meet the following tests.
    AppLockController::shared().disable();
    AppLockController::setHashIterations(0);
}

TEST_F(LockScreensTest, TheKeywordPageAddsAndRemovesRules)
{
    auto rulesPrefs = std::make_shared<MemoryPreferences>();
    KeywordBlocker::shared().initialize(rulesPrefs);
    ASSERT_TRUE(showRoute(QStringLiteral("keyword_blocker"), {800, 600}));
    ASSERT_TRUE(visible("keywordBlockerView"));
    EXPECT_TRUE(visible("keywordDescription"));
    // Ends at 800 by 600 with the page opened afresh, so the items are looked up after it and not
    // before.
    snapSizes(QStringLiteral("keyword-blocker-empty"), QStringLiteral("keyword_blocker"));
    QQuickItem *card = find("keywordInputCard");
    ASSERT_TRUE(card);
    click(card);
    typeText(QStringLiteral("crypto giveaway"));
    // The first rule is added with the button and the second with the Return key. The field isn't
    // clicked in between, so it has to keep the focus and be empty after an add.
    click(visible("keywordInputCardButton"));
    typeText(QStringLiteral("re:free\\s+money"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return KeywordBlocker::shared().keywords().size() == 2; }));
    // Rules keep the order in which they were typed and are stored unchanged, including the "re:"
    // prefix; the doubled backslash is one backslash in the text.
    EXPECT_EQ(KeywordBlocker::shared().keywords(), (QStringList{"crypto giveaway", "re:free\\s+money"}));
    // Rows are numbered from 0, so number 1 is the second rule. Once it shows, the introduction
    // has made room for the list.
    ASSERT_TRUE(waitUntil([&] { return visible("keywordRule_1") != nullptr; }));
    EXPECT_FALSE(visible("keywordDescription"));
    snapSizes(QStringLiteral("keyword-blocker-rules"), QStringLiteral("keyword_blocker"));
    // Removes the first rule by its position; the second must remain as it was.
    click(visible("keywordRemove_0"));
    ASSERT_TRUE(waitUntil([&] { return KeywordBlocker::shared().keywords() == QStringList{"re:free\\s+money"}; }));
}
