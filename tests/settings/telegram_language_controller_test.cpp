/*
 * Drives the language controller against a scripted TDLib client and checks which language pack it
 * applies and which text it then returns for an app string key. The fixture starts a client with
 * canned answers; a test sets a locale or a stored pack id, initializes the controller, and then
 * reads the applied pack, the texts and the requests recorded by the fake. Later tests push string
 * updates, overlap refreshes and withhold answers to check reloading, serialising and retry
 * delays. Where a pack has no usable text, the app's own string is expected. The fake's control is
 * reached by reference, so tests that build a second client in one run reset it first.
 */
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "settings/telegram_language_controller.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QJsonObject ok() { return QJsonObject{{"@type", "ok"}}; }

// Only the fields that pack choice and listing depend on are parameters. An empty `plural` falls
// back to the id, so "de" gets plural code "de", while "pt-br" has to pass "pt" itself.
QJsonObject packInfo(const QString &id, const QString &nativeName, bool official = true, const QString &plural = {},
                     const QString &base = {}, bool beta = false)
{
    return QJsonObject{{"@type", "languagePackInfo"},
                       {"id", id},
                       {"base_language_pack_id", base},
                       {"name", id},
                       {"native_name", nativeName},
                       {"plural_code", plural.isEmpty() ? id : plural},
                       {"is_official", official},
                       {"is_rtl", false},
                       {"is_beta", beta},
                       {"is_installed", true},
                       {"total_string_count", 10},
                       {"translated_string_count", 10},
                       {"local_string_count", 0},
                       {"translation_url", ""}};
}

QJsonObject targetInfo(const QJsonArray &packs)
{
    return QJsonObject{{"@type", "localizationTargetInfo"}, {"language_packs", packs}};
}

// The text sits in a nested value object, because TDLib also has pluralized and deleted values in
// the same place.
QJsonObject ordinary(const QString &key, const QString &value)
{
    return QJsonObject{{"@type", "languagePackString"},
                       {"key", key},
                       {"value", QJsonObject{{"@type", "languagePackStringValueOrdinary"}, {"value", value}}}};
}

QJsonObject strings(const QJsonArray &list) { return QJsonObject{{"@type", "languagePackStrings"}, {"strings", list}}; }

class TelegramLanguageControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the app's own strings to English, so fallback checks such as "Copy" do not depend
        // on the machine's language.
        AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
        td = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(td->start());
        fake.answer("setOption", ok());
        // No packs are offered by default; tests that need some replace this answer before they
        // initialize the controller.
        fake.answer("getLocalizationTargetInfo", targetInfo({}));
        // Each pack answers with its own id in the "Copy" string.
        fake.respond("getLanguagePackStrings", [](int, const QJsonObject &request) -> std::optional<QJsonObject> {
            const QString id = request.value("language_pack_id").toString();
            return strings({ordinary("Copy", "Copy:" + id), ordinary("Unrelated", "x")});
        });
        // Left uninitialized, so a test can still change answers, the time limit or the stored
        // preference before the first load.
        controller = std::make_unique<TelegramLanguageController>(td.get());
        controller->setQueryTimeLimit(5s);
    }

    void start(const std::optional<AppLocale> &locale)
    {
        // The locale is set before initialize(), so the first load already resolves the pack for
        // it.
        awaitTask(controller->syncAppLocale(locale));
        awaitTask(controller->initialize(prefs));
    }

    // Pack ids in the order they were asked for, repeats included, which lets a test check both
    // the choice of packs and the number of loads.
    QStringList requestedPackStrings() const
    {
        QStringList ids;
        for (const FakeTdRequest &r : fake.requestsOf("getLanguagePackStrings"))
            ids.append(r.request.value("language_pack_id").toString());
        return ids;
    }

    QStringList languagePackOptions() const
    {
        QStringList ids;
        for (const FakeTdRequest &r : fake.requestsOf("setOption")) {
            // The controller also sets other options, such as localization_target, so they are
            // filtered by name. The id is two levels down: the request's "value" is an option
            // value object with its own "value".
            if (r.request.value("name").toString() == u"language_pack_id")
                ids.append(r.request.value("value").toObject().value("value").toString());
        }
        return ids;
    }

    // A reference to the fake's control, not a copy: recorded requests and scripted answers are
    // shared with whatever client is running.
    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> td;
    // Declared after `td`, so it is destroyed first and never outlives the client it points to.
    std::unique_ptr<TelegramLanguageController> controller;
};

TEST_F(TelegramLanguageControllerTest, NoOfferedPacksFallsBackToEnglishPack)
{
    start(AppLocale("en"));
    // With nothing offered, the list still holds the app's two Chinese glossary packs.
    EXPECT_EQ(controller->packs().size(), 2);
    EXPECT_EQ(controller->appliedPackId(), u"en");
    EXPECT_EQ(languagePackOptions(), QStringList{"en"});
    EXPECT_EQ(requestedPackStrings(), QStringList{"en"});
    const QList<FakeTdRequest> target = fake.requestsOf("setOption");
    ASSERT_FALSE(target.isEmpty());
    // The localization target has to be set before any language pack is chosen, so it must be the
    // very first option sent.
    EXPECT_EQ(target.first().request.value("name").toString(), u"localization_target");
    EXPECT_EQ(target.first().request.value("value").toObject().value("value").toString(), u"macos");
    // The controller names the keys it has a use for, 67 of them, instead of loading the whole
    // pack.
    const QJsonArray keys = fake.requestsOf("getLanguagePackStrings").first().request.value("keys").toArray();
    EXPECT_EQ(keys.size(), 67);
    EXPECT_EQ(keys.first().toString(), u"AttachDocument");
    EXPECT_EQ(controller->text("messageActionCopy"), u"Copy:en");
    EXPECT_FALSE(controller->isLoading());
    EXPECT_FALSE(controller->lastError());
}

TEST_F(TelegramLanguageControllerTest, ChineseWithoutOfferedPackUsesTheGlossaryOfItsScript)
{
    struct Case {
        AppLocale locale;
        const char *glossary;
        const char *base;
        const char *pin;
    };
    // The script is either derived or given: region TW without a script leads to the traditional
    // glossary, and an explicit Hans to the simplified one.
    const Case cases[] = {{AppLocale("zh", {}, "TW"), "quisto-zh-hant-glossary", "zh-hant", "置頂"},
                          {AppLocale("zh", "Hans"), "quisto-zh-hans-glossary", "zh-hans", "置顶"}};
    for (const Case &c : cases) {
        // Clears the requests recorded by the previous round, so the lists below hold this case
        // only; SetUp() then scripts the answers and builds a new client and controller.
        fake.reset();
        SetUp();
        start(c.locale);
        EXPECT_EQ(controller->appliedPackId(), QString::fromLatin1(c.glossary));
        // A glossary id belongs to the app, so it is not sent to TDLib as the language pack
        // option. Only the strings of its base pack are requested.
        EXPECT_TRUE(languagePackOptions().isEmpty());
        EXPECT_EQ(requestedPackStrings(), QStringList{QString::fromLatin1(c.base)});
        EXPECT_EQ(controller->text("messageActionSetTodo"), QString::fromUtf8(c.pin));
        // Mapped texts outside the glossary come from the base pack.
        EXPECT_EQ(controller->text("messageActionCopy"), "Copy:" + QString::fromLatin1(c.base));
        // The controller goes first because it holds a plain pointer to the client, which is shut
        // down before it is destroyed.
        controller.reset();
        td->shutdown();
        td.reset();
    }
}

TEST_F(TelegramLanguageControllerTest, PicksFromOfferedPacksAndSortsThem)
{
    // Of the five entries offered here three remain: the beta pack "de-x" and the entry with an
    // empty id are left out. The two glossaries are added in front, which gives the five ids
    // expected below.
    fake.answer("getLocalizationTargetInfo",
                targetInfo({packInfo("zz", "Zulu-ish", false), packInfo("pt-br", "Português (Brasil)", true, "pt"),
                            packInfo("de", "Deutsch"), packInfo("de-x", "Beta", true, "de", {}, true),
                            QJsonObject{{"@type", "languagePackInfo"}, {"id", ""}}}));
    start(AppLocale("pt"));
    QStringList order;
    for (const TelegramLanguagePackOption &p : controller->packs())
        order.append(p.id);
    EXPECT_EQ(order, (QStringList{"quisto-zh-hans-glossary", "quisto-zh-hant-glossary", "de", "pt-br", "zz"}));
    // Portuguese resolves to English, which no pack offers.
    EXPECT_EQ(controller->appliedPackId(), u"en");

    // A locale change after initialize() reloads by itself, with no refresh() call. No pack
    // matches Austria, so the language alone decides and "de" is applied.
    awaitTask(controller->syncAppLocale(AppLocale("de", {}, "AT")));
    EXPECT_EQ(controller->appliedPackId(), u"de");
    EXPECT_EQ(controller->text("messageActionCopy"), u"Copy:de");
}

TEST_F(TelegramLanguageControllerTest, BaseStringsAreCompletedByThePacksOwn)
{
    fake.answer("getLocalizationTargetInfo", targetInfo({packInfo("de-raw", "Deutsch roh", false, "de", "de")}));
    // The two packs overlap on purpose. "Copy" is in both and the pack's own text wins; "Forward"
    // is only in the base and is kept; "Edit" is pluralized and "Select" is deleted in the pack
    // itself.
    fake.respond("getLanguagePackStrings", [](int, const QJsonObject &request) -> std::optional<QJsonObject> {
        if (request.value("language_pack_id").toString() == u"de")
            return strings({ordinary("Copy", "Kopieren"), ordinary("Forward", "Weiterleiten")});
        return strings({ordinary("Copy", "Kopie!"),
                        QJsonObject{{"@type", "languagePackString"},
                                    {"key", "Edit"},
                                    {"value",
                                     QJsonObject{{"@type", "languagePackStringValuePluralized"},
                                                 {"one_value", "eins"},
                                                 {"other_value", "viele"},
                                                 {"zero_value", ""},
                                                 {"two_value", ""},
                                                 {"few_value", ""},
                                                 {"many_value", ""}}}},
                        QJsonObject{{"@type", "languagePackString"},
                                    {"key", "Select"},
                                    {"value", QJsonObject{{"@type", "languagePackStringValueDeleted"}}}}});
    });
    awaitTask(controller->initialize(prefs));
    // The spaces are trimmed before the id is stored and matched.
    awaitTask(controller->setSelectedPack(QStringLiteral(" de-raw ")));
    EXPECT_EQ(prefs->getString(TelegramLanguageController::kPreferenceKey), u"de-raw");
    EXPECT_EQ(controller->appliedPackId(), u"de-raw");
    EXPECT_EQ(controller->text("messageActionCopy"), u"Kopie!");
    EXPECT_EQ(controller->text("messageActionForward"), u"Weiterleiten");
    // A pluralized value is reduced to its "other" form, so "viele" is used and not "eins".
    EXPECT_EQ(controller->text("messageActionEdit"), u"viele");
    // A deleted value counts as no text at all, so the app's own string is returned.
    EXPECT_EQ(controller->text("messageActionMultiSelect"), AppStrings::t("messageActionMultiSelect"));

    // Blank clears the choice and the stored id.
    awaitTask(controller->setSelectedPack(QStringLiteral("   ")));
    EXPECT_FALSE(controller->selectedPackId());
    EXPECT_FALSE(prefs->containsKey(TelegramLanguageController::kPreferenceKey));
}

TEST_F(TelegramLanguageControllerTest, PackTextsFillPlaceholdersOrFallBack)
{
    fake.respond("getLanguagePackStrings", [](int, const QJsonObject &) -> std::optional<QJsonObject> {
        // Packs mark placeholders in two ways, by position (%1$s) and by name ({user}). Both have
        // to take the app's value1 argument.
        return strings({ordinary("ForwardedFrom", "Weitergeleitet von %1$s"), ordinary("SentBy", "Von {user}"),
                        ordinary("Copy", "   ")});
    });
    start(AppLocale("en"));
    const AppStrings::Args five{{"value1", "5"}};
    EXPECT_EQ(controller->text("messageBubbleForwardedFrom", five), u"Weitergeleitet von 5");
    // Without an argument the pack's placeholder cannot be filled. The app's own template is
    // returned instead, so the raw %1$s never reaches the user.
    EXPECT_EQ(controller->text("messageBubbleForwardedFrom"), u"Forwarded from {value1}");
    EXPECT_EQ(controller->text("pinnedMessagesSentBy", {{"value1", "Ann"}}), u"Von Ann");
    // A blank pack text and an unmapped key give the app's own text.
    EXPECT_EQ(controller->text("messageActionCopy"), u"Copy");
    EXPECT_EQ(controller->text("chatDelete"), AppStrings::t("chatDelete"));
}

TEST_F(TelegramLanguageControllerTest, FollowsLanguagePackStringUpdates)
{
    fake.answer("getLocalizationTargetInfo", targetInfo({packInfo("de-raw", "Deutsch roh", false, "de", "de")}));
    prefs->setString(TelegramLanguageController::kPreferenceKey, QStringLiteral("de-raw"));
    awaitTask(controller->initialize(prefs));
    ASSERT_EQ(controller->appliedPackId(), u"de-raw");
    QSignalSpy changed(controller.get(), &TelegramLanguageController::changed);

    // "de" is not the applied pack but its base, and its updates still count. Two strings arrive,
    // one of them unmapped, and together they cause a single changed signal.
    fake.push(td->activeClientId(),
              QJsonObject{{"@type", "updateLanguagePackStrings"},
                          {"localization_target", "macos"},
                          {"language_pack_id", "de"},
                          {"strings", QJsonArray{ordinary("Forward", "Neu weiter"), ordinary("NotMapped", "x")}}});
    ASSERT_TRUE(waitUntil([&] { return controller->text("messageActionForward") == u"Neu weiter"; }));
    EXPECT_EQ(changed.count(), 1);

    // "fr" is neither the applied pack nor its base, so it must be ignored. There is nothing to
    // wait for, so the removal pushed after it serves as the marker: a total of 2 signals shows
    // that this update caused none.
    fake.push(td->activeClientId(),
              QJsonObject{{"@type", "updateLanguagePackStrings"},
                          {"localization_target", "macos"},
                          {"language_pack_id", "fr"},
                          {"strings", QJsonArray{ordinary("Forward", "Transférer")}}});
    // A removed value drops the pack text.
    fake.push(td->activeClientId(),
              QJsonObject{{"@type", "updateLanguagePackStrings"},
                          {"localization_target", "macos"},
                          {"language_pack_id", "de-raw"},
                          {"strings", QJsonArray{QJsonObject{{"@type", "languagePackString"}, {"key", "Forward"}}}}});
    // The text falls back to the app's "Forward" and not to the base pack's "Neu weiter" from the
    // first update.
    ASSERT_TRUE(waitUntil([&] { return controller->text("messageActionForward") == u"Forward"; }));
    EXPECT_EQ(changed.count(), 2);

    // An update with an empty string list names no changes, so the controller has to load
    // everything again. The count is taken before the push, and exactly one more request is
    // expected.
    const qsizetype before = fake.requestsOf("getLocalizationTargetInfo").size();
    fake.push(td->activeClientId(),
              QJsonObject{{"@type", "updateLanguagePackStrings"},
                          {"localization_target", "macos"},
                          {"language_pack_id", "de-raw"},
                          {"strings", QJsonArray{}}});
    ASSERT_TRUE(waitUntil(
        [&] { return fake.requestsOf("getLocalizationTargetInfo").size() == before + 1 && !controller->isLoading(); }));
}

TEST_F(TelegramLanguageControllerTest, RefreshesAreSerialised)
{
    awaitTask(controller->initialize(prefs));
    fake.reset();
    SetUp();
    awaitTask(controller->initialize(prefs));
    const qsizetype before = fake.requestsOf("getLocalizationTargetInfo").size();
    // The delay keeps the first run in flight while the next calls are made.
    fake.delay("getLocalizationTargetInfo", 100);
    // The task is kept and not awaited yet. Loading is already reported on the next line, so the
    // refresh starts within the call itself.
    auto first = controller->refresh();
    EXPECT_TRUE(controller->isLoading());
    // Asked for while running: these return at once and make exactly one further run.
    awaitTask(controller->refresh());
    awaitTask(controller->refresh());
    EXPECT_TRUE(controller->isLoading());
    // The first task also covers the follow-up run, so loading is over once it completes. Three
    // calls make two runs, hence before + 2 and not before + 3.
    awaitTask(std::move(first));
    EXPECT_FALSE(controller->isLoading());
    EXPECT_EQ(fake.requestsOf("getLocalizationTargetInfo").size(), before + 2);
}

TEST_F(TelegramLanguageControllerTest, TimeoutsRetryWithBackOffThatResetsAfterSuccess)
{
    // With the fake clock, the retry delays of 15, 45 and 120 seconds need not pass in real time.
    FakeClock clock;
    controller->setQueryTimeLimit(30ms);
    fake.neverAnswer("getLocalizationTargetInfo");
    QList<std::chrono::milliseconds> delays;
    QObject::connect(controller.get(), &TelegramLanguageController::retryScheduled, controller.get(),
                     [&](std::chrono::milliseconds delay) {
                         delays.append(delay);
                         // The answer is restored while the third retry is being announced, so the
                         // first two retries time out like the initial load and the third
                         // succeeds. That yields exactly three delays.
                         if (delays.size() == 3)
                             fake.answer("getLocalizationTargetInfo", targetInfo({}));
                     });
    awaitTask(controller->initialize(prefs));
    ASSERT_TRUE(waitUntil([&] {
        return controller->appliedPackId().has_value() && !controller->isLoading() && !controller->isRetryScheduled();
    }));
    EXPECT_EQ(delays, (QList<std::chrono::milliseconds>{15s, 45s, 120s}));
    EXPECT_FALSE(controller->lastError());

    fake.neverAnswer("getLocalizationTargetInfo");
    // A new failure after a success starts again at the shortest delay, 15s, instead of staying at
    // the 120s reached before.
    awaitTask(controller->refresh());
    ASSERT_EQ(delays.size(), 4);
    EXPECT_EQ(delays.last(), 15s);
    const qsizetype asked = fake.requestsOf("getLocalizationTargetInfo").size();
    fake.answer("getLocalizationTargetInfo", targetInfo({}));
    // The retry runs and succeeds; nothing is left pending on the test's clock.
    ASSERT_TRUE(waitUntil([&] {
        // The two flags alone could both be false between the timer firing and the load starting.
        // The higher request count proves that the retry really ran.
        return !controller->isRetryScheduled() && !controller->isLoading()
            && fake.requestsOf("getLocalizationTargetInfo").size() > asked;
    }));
    EXPECT_EQ(delays.size(), 4);
    EXPECT_EQ(controller->appliedPackId(), u"en");
}

TEST(TelegramLanguageControllerNoClient, FailsWhenNoTdlibClientBecomesActive)
{
    FakeClock clock;
    QTemporaryDir dir;
    auto prefs = std::make_shared<MemoryPreferences>();
    // This client is never started, so there is no active one to send queries to.
    TdClient idle(scriptedClientOptions(prefs, dir.path()));
    TelegramLanguageController controller(&idle);
    QSignalSpy retries(&controller, &TelegramLanguageController::retryScheduled);
    // The task completes normally even though the load fails; the failure is reported through
    // lastError().
    awaitTask(controller.initialize(prefs));
    EXPECT_EQ(controller.lastError(), u"TDLib client is not active yet");
    // Unlike a timeout, a missing client schedules no retry.
    EXPECT_EQ(retries.count(), 0);
    EXPECT_FALSE(controller.appliedPackId());
    // No pack is applied, yet text() still works and gives the app's own string.
    EXPECT_EQ(controller.text("messageActionCopy"), u"Copy");
}

} // namespace
