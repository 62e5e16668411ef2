// The launch flows over the scripted TDLib: consent, TDLib's requests, the panel and the
// external fallback.
#include "mini_app_fixture.h"
#include <QQuickItem>

#include "miniapp/mini_app_launcher.h"
#include "support/recording_prompts.h"

#include <QQuickItem>

namespace {

// The nested form of an address, as openWebApp and getMainWebApp return it here; getWebAppUrl and
// getWebAppLinkUrl answer with a bare string instead.
QJsonObject webAppUrl(const QString &url)
{
    return {{"@type", "webAppUrl"}, {"url", url}, {"require_same_origin", false}};
}

// Scripted as an answer, this makes the request fail, which code awaiting it sees as a TdError.
QJsonObject tdError(int code, const char *message)
{
    return {{"@type", "error"}, {"code", code}, {"message", message}};
}

// Runs the real launcher against an environment whose outward steps are recorders: prompts are
// logged, panels land in shown and browser openings in external. Tests steer a flow through the
// scripted answers and the fields below.
class MiniAppLauncherTest : public MiniAppFixture {
protected:
    void SetUp() override
    {
        // Must come first, because it creates the client whose raw pointer the environment takes.
        MiniAppFixture::SetUp();
        env->client = client.get();
        env->prefs = prefs;
        env->prompts = prompts;
        // Read through the field at each call, so a test can take the screen away in the middle of
        // a flow.
        env->mounted = [this] { return mounted; };
        // Stands in for the panel and finishes at once with panelResult: true for a page that ran,
        // false for a web view that did not start, no value for a dismissal by the barrier.
        env->present = [this](MiniAppLaunchArgs args) -> QCoro::Task<std::optional<bool>> {
            shown << args;
            co_return panelResult;
        };
        env->openExternally = [this](const QUrl &url) {
            external << url.toString();
            return true;
        };
        // The launch id is text, as TDLib's JSON writes 64-bit integers, and its value does not
        // fit into 32 bits, so a narrowing conversion would show.
        fake.answer(
            "openWebApp",
            {{"@type", "webAppInfo"}, {"launch_id", "123456789012"}, {"url", webAppUrl("https://app.example/btn")}});
        fake.answer("getMainWebApp",
                    {{"@type", "mainWebApp"},
                     {"url", webAppUrl("https://app.example/main")},
                     {"mode", QJsonObject{{"@type", "webAppOpenModeFullSize"}}}});
        fake.answer("getWebAppUrl", {{"@type", "httpUrl"}, {"url", "https://app.example/reply"}});
    }
    // A missing preference counts as not allowed.
    bool allowed() const { return prefs->getBool(QString("miniapp_allowed_bot_%1").arg(kBot)).value_or(false); }

    MiniAppEnvironmentPtr env = std::make_shared<MiniAppLaunchEnvironment>();
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
    bool mounted = true;
    std::optional<bool> panelResult = true;
    QList<MiniAppLaunchArgs> shown;
    QStringList external;
};

} // namespace

TEST_F(MiniAppLauncherTest, ConsentIsAskedOnceAndRemembered)
{
    // With no answers set, the recorded prompt agrees, so the flow goes on and stores the consent.
    awaitTask(MiniAppLauncher::openFromButton(env, kBot, kBotChat, "Buy", "https://app.example/btn"));
    EXPECT_EQ(prompts->questions, QStringList{"miniAppAllowTitle"});
    EXPECT_EQ(prompts->messages, QStringList{"miniAppAllowMessage"});
    EXPECT_TRUE(allowed());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].url, "https://app.example/btn");
    // openWebApp returns a launch id, which makes this a session to be closed later. The main and
    // reply-keyboard apps come with an address alone.
    EXPECT_EQ(shown[0].kind, MiniAppLaunchKind::Session);
    EXPECT_EQ(shown[0].webAppLaunchId, 123456789012LL);
    EXPECT_EQ(shown[0].title, "Buy");
    const QJsonObject sent = fake.requestsOf("openWebApp")[0].request;
    EXPECT_EQ(sent.value("chat_id").toInteger(), kBotChat);
    EXPECT_EQ(sent.value("url").toString(), "https://app.example/btn");
    // The first try carries the theme; the variant without it is for a refusal.
    EXPECT_TRUE(sent.value("parameters").toObject().contains("theme"));

    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    // The title is left empty on purpose, to see which text takes its place.
    awaitTask(MiniAppLauncher::openFromReplyKeyboard(env, kBot, "Menu", "", "https://app.example/k"));
    EXPECT_EQ(prompts->questions.size(), 1) << "an allowed bot opens without a dialog";
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].kind, MiniAppLaunchKind::UrlOnly);
    EXPECT_EQ(shown[1].url, "https://app.example/main");
    EXPECT_FALSE(shown[1].webAppLaunchId);
    EXPECT_EQ(shown[2].url, "https://app.example/reply");
    EXPECT_EQ(shown[2].title, "Menu") << "the button text stands in for an empty title";
    EXPECT_EQ(shown[2].buttonText, "Menu");
    EXPECT_TRUE(prompts->toasts.isEmpty());
}

TEST_F(MiniAppLauncherTest, CancelledConsentOpensNothing)
{
    prompts->answers = {false};
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    EXPECT_EQ(prompts->questions.size(), 1);
    // The question comes before any request to TDLib, so a refusal leaves nothing to undo.
    EXPECT_EQ(count("getMainWebApp"), 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(prompts->toasts.isEmpty());
    // Checks for no stored value rather than a stored false: a refusal is not remembered.
    EXPECT_FALSE(prefs->getBool(QString("miniapp_allowed_bot_%1").arg(kBot)).has_value());
}

TEST_F(MiniAppLauncherTest, ThemedOpenRefusedIsRetriedWithoutTheTheme)
{
    int calls = 0;
    // Refuses the first request and accepts the second, so the panel's address tells which try
    // succeeded.
    fake.respond("openWebApp", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        if (++calls == 1)
            return tdError(400, "WEBAPP_THEME_INVALID");
        return QJsonObject{{"@type", "webAppInfo"}, {"launch_id", 7}, {"url", webAppUrl("https://app.example/plain")}};
    });
    awaitTask(MiniAppLauncher::openFromButton(env, kBot, kBotChat, "Buy", "https://app.example/btn"));
    const auto requests = fake.requestsOf("openWebApp");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[1].request.value("parameters").toObject().contains("theme"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].url, "https://app.example/plain");
    // The id was scripted as a plain number this time, and it is read just like the text form.
    EXPECT_EQ(shown[0].webAppLaunchId, 7);

    // Both refused: the toast, no panel.
    fake.answer("openWebApp", tdError(400, "BOT_INVALID"));
    // The fixed error now answers both tries of the new flow. The one panel in shown is left from
    // the launch above.
    awaitTask(MiniAppLauncher::openFromButton(env, kBot, kBotChat, "Buy", "https://app.example/btn"));
    EXPECT_EQ(prompts->toasts, QStringList{"miniAppOpenFailed"});
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(MiniAppLauncherTest, FailuresShowTheToastOnlyWhileTheScreenIsShown)
{
    // Storing the consent up front keeps the dialog out, so the prompts record nothing but toasts
    // from the failures.
    prefs->setBool(QString("miniapp_allowed_bot_%1").arg(kBot), true);
    // An answer that succeeds but holds an empty address counts as a failed launch.
    fake.answer("getMainWebApp", {{"@type", "mainWebApp"}, {"url", webAppUrl("")}});
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    // A bot id of 0 fails too, with the same toast as the empty address.
    awaitTask(MiniAppLauncher::openMainWebApp(env, 0, kBotChat, "Shop"));
    EXPECT_EQ(prompts->toasts, (QStringList{"miniAppOpenFailed", "miniAppOpenFailed"}));

    // The calling screen goes away while TDLib answers: nothing more happens.
    fake.respond("getMainWebApp", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        // The flag drops after the request has been sent and before its answer is handled. The
        // launcher therefore has to check it again after the wait, not just at the start.
        mounted = false;
        return tdError(500, "later");
    });
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    // Now the answer is good, which shows that a late success opens no panel, just as a late error
    // shows no toast.
    fake.respond("getMainWebApp", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        mounted = false;
        return QJsonObject{{"@type", "mainWebApp"}, {"url", webAppUrl("https://app.example/main")}};
    });
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    // Both toasts are from the two failures at the top of the test.
    EXPECT_EQ(prompts->toasts.size(), 2);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MiniAppLauncherTest, PanelResultDecidesTheExternalFallback)
{
    prefs->setBool(QString("miniapp_allowed_bot_%1").arg(kBot), true);
    panelResult = std::nullopt; // the barrier
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    // A dismissal by the barrier is the user's choice, so it leads neither to the browser nor to a
    // toast.
    EXPECT_TRUE(external.isEmpty());
    EXPECT_TRUE(prompts->toasts.isEmpty());

    panelResult = false; // the web view did not start
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    // A panel that reports false gets both: the address goes to the browser and the toast is
    // shown.
    EXPECT_EQ(external, QStringList{"https://app.example/main"});
    EXPECT_EQ(prompts->toasts, QStringList{"miniAppOpenFailed"});

    // A URL that does not parse opens nothing outside either.
    fake.answer("getMainWebApp", {{"@type", "mainWebApp"}, {"url", webAppUrl("::no url")}});
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    // Still the one opening from the previous launch. The panel was tried and failed again, so the
    // toast count rises while external does not.
    EXPECT_EQ(external.size(), 1);
    EXPECT_EQ(prompts->toasts.size(), 2) << "the toast, then nothing";

    // No web view here at all: straight to the browser.
    fake.answer("getMainWebApp", {{"@type", "mainWebApp"}, {"url", webAppUrl("https://app.example/main")}});
    // Checked before the panel is presented, unlike panelResult, which is known only after
    // presenting it.
    env->canHostWebView = [] { return false; };
    awaitTask(MiniAppLauncher::openMainWebApp(env, kBot, kBotChat, "Shop"));
    EXPECT_EQ(external.size(), 2);
    // The three are the dismissed launch, the failed one and the one with the unreadable address.
    EXPECT_EQ(shown.size(), 3) << "no panel without a web view";
    // The real opener, not the recorder from SetUp, refuses a file address and reports that by
    // returning false.
    EXPECT_FALSE(MiniAppLauncher::openExternallyDefault(QUrl("file:///etc/passwd")));
}

TEST_F(MiniAppLauncherTest, LinksResolveTheBotByUsername)
{
    prefs->setBool(QString("miniapp_allowed_bot_%1").arg(kBot), true);
    // The bot is taken from the user_id of the private chat found, so the scripted chat type
    // matters as much as its id.
    fake.answer(
        "searchPublicChat",
        {{"@type", "chat"}, {"id", kBotChat}, {"type", QJsonObject{{"@type", "chatTypePrivate"}, {"user_id", kBot}}}});
    awaitTask(MiniAppLauncher::openFromMainWebAppLink(env, "shopbot", "ref1"));
    ASSERT_EQ(shown.size(), 1);
    // A main web app link carries no title, so the username is shown.
    EXPECT_EQ(shown[0].title, "shopbot");
    const QJsonObject main = fake.requestsOf("getMainWebApp")[0].request;
    // A link is not tied to a chat, which is sent as 0.
    EXPECT_EQ(main.value("chat_id").toInteger(), 0);
    EXPECT_EQ(main.value("start_parameter").toString(), "ref1");

    // A person is no bot, and an empty name resolves nothing.
    fake.answer("searchPublicChat",
                {{"@type", "chat"},
                 {"id", kPerson},
                 {"type", QJsonObject{{"@type", "chatTypePrivate"}, {"user_id", kPerson}}}});
    // From here to the expectation four launches fail, through both kinds of link, and each adds
    // one toast and no panel.
    awaitTask(MiniAppLauncher::openFromMainWebAppLink(env, "dana", ""));
    awaitTask(MiniAppLauncher::openFromMainWebAppLink(env, "", ""));
    awaitTask(MiniAppLauncher::openFromWebAppLink(env, "dana", "", "shop"));
    awaitTask(MiniAppLauncher::openFromWebAppLink(env, "shopbot", "", ""));
    // This constructor makes a list of four equal strings.
    EXPECT_EQ(prompts->toasts, QStringList(4, "miniAppOpenFailed"));
    EXPECT_EQ(shown.size(), 1);

    // The resolution request failing reaches the link handler.
    fake.answer("searchPublicChat", tdError(400, "USERNAME_NOT_OCCUPIED"));
    // A failed lookup is passed to the caller as an exception, unlike the failures above, which
    // end in a toast inside the launcher.
    EXPECT_THROW(awaitTask(MiniAppLauncher::openFromMainWebAppLink(env, "nobody", "")), TdError);
}

TEST_F(MiniAppLauncherTest, WebAppLinkAskingWriteAccessReplacesTheConsent)
{
    fake.answer(
        "searchPublicChat",
        {{"@type", "chat"}, {"id", kBotChat}, {"type", QJsonObject{{"@type", "chatTypePrivate"}, {"user_id", kBot}}}});
    // The flag request_write_access picks the question: when true, the write-access dialog is
    // shown in place of the general consent.
    fake.answer("searchWebApp",
                {{"@type", "foundWebApp"},
                 {"web_app", QJsonObject{{"@type", "webApp"}, {"short_name", "shop"}, {"title", "Shop front"}}},
                 {"request_write_access", true},
                 {"skip_confirmation", false}});
    fake.answer("getWebAppLinkUrl", {{"@type", "httpUrl"}, {"url", "https://app.example/link"}});
    awaitTask(MiniAppLauncher::openFromWebAppLink(env, "shopbot", "s", "shop"));
    // Exactly one question, so the two dialogs are not shown one after the other.
    EXPECT_EQ(prompts->questions, QStringList{"miniAppWriteAccessTitle"});
    EXPECT_FALSE(allowed()) << "the write-access answer is not the consent";
    const QJsonObject sent = fake.requestsOf("getWebAppLinkUrl")[0].request;
    // The user's yes is passed on to TDLib in the request for the address.
    EXPECT_TRUE(sent.value("allow_write_access").toBool());
    EXPECT_EQ(sent.value("web_app_short_name").toString(), "shop");
    EXPECT_EQ(sent.value("start_parameter").toString(), "s");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, "Shop front");

    // Without write access: the usual consent, and false sent.
    fake.answer("searchWebApp",
                {{"@type", "foundWebApp"},
                 {"web_app", QJsonObject{{"@type", "webApp"}, {"short_name", "shop"}, {"title", ""}}},
                 {"request_write_access", false}});
    awaitTask(MiniAppLauncher::openFromWebAppLink(env, "shopbot", "", "shop"));
    // The consent is asked now because the first launch did not store it.
    EXPECT_EQ(prompts->questions, (QStringList{"miniAppWriteAccessTitle", "miniAppAllowTitle"}));
    // Index 1 is the second launch's request; index 0 still holds the one with write access.
    EXPECT_FALSE(fake.requestsOf("getWebAppLinkUrl")[1].request.value("allow_write_access").toBool());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].title, "shop") << "the short name when the web app has no title";
}

TEST_F(MiniAppLauncherTest, OneFlowAtATimePerBot)
{
    prefs->setBool(QString("miniapp_allowed_bot_%1").arg(kBot), true);
    // Holds back the first answer so that the second launch falls into the middle of the first.
    fake.delay("openWebApp", 200);
    // A QCoro task starts running when called and goes on to its first wait. The bot is thus
    // marked as running before anything is awaited, and the task must be kept to be finished
    // below.
    auto first = MiniAppLauncher::openFromButton(env, kBot, kBotChat, "Buy", "https://app.example/btn");
    EXPECT_TRUE(MiniAppLauncher::isRunning(kBot));
    // Finishes while the first flow still waits, and sends no request of its own.
    awaitTask(MiniAppLauncher::openFromButton(env, kBot, kBotChat, "Buy", "https://app.example/btn"));
    awaitTask(std::move(first));
    EXPECT_EQ(count("openWebApp"), 1);
    EXPECT_EQ(shown.size(), 1);
    // The mark goes away with the flow; if it stayed, the bot could not be opened again.
    EXPECT_FALSE(MiniAppLauncher::isRunning(kBot));
}
