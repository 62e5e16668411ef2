/*
 * Checks the sheet a proxy link opens at three levels: its state object alone, the handler's path
 * from the user's answer to the saved proxy, and the QML sheet on screen. The state starts
 * untested, moves to pinging on request and ends in success or failure; PingGate lets a test stop
 * in between. A proxy is stored only once TDLib has accepted it, with its secret parts in the
 * secret store. The moc include at the end is needed because PingGate declares Q_OBJECT in a
 * source file.
 */
#include "link_fixture.h"

#include "platform/preferences.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// Holds ping answers back until released.
class PingGate : public QObject {
    Q_OBJECT
public:
    // Returns a coroutine lambda that uses the gate again after its wait, so both the gate and the
    // stored function must live until the ping has finished.
    ProxyLinkSheetState::PingFunction function()
    {
        return [this](ProxyConfig config) -> QCoro::Task<ProxyPingResult> {
            // Recorded before the wait, so the list counts pings that were started, not those that
            // were answered.
            pinged << config.server;
            co_await qCoro(this, &PingGate::released);
            // Read only after the wait, so a ping gets the result given to release and not the one
            // present when it started.
            co_return result;
        };
    }
    void release(ProxyPingResult r)
    {
        // The result must be stored before the signal, because the signal is what wakes the
        // waiting ping.
        result = r;
        emit released();
    }
    QStringList pinged;
    ProxyPingResult result;

signals:
    void released();
};

// An enabled proxy whose type is left at its default; tests that care about the type set it
// themselves.
ProxyConfig socks(const QString &server = "1.2.3.4", int port = 1080)
{
    ProxyConfig config;
    config.enabled = true;
    config.server = server;
    config.port = port;
    return config;
}

} // namespace

TEST(ProxyLinkSheet, OutcomeTable)
{
    // Success with 0 must read 0 ms, so a latency of zero may not be mistaken for a missing one,
    // which counts as failed.
    struct Case {
        const char *name;
        ProxyPingResult result;
        ProxyLinkSheetState::Outcome outcome;
        QString status;
    } cases[] = {
        {"fast", ProxyPingResult::success(250), ProxyLinkSheetState::Success, "250 ms"},
        {"below a millisecond", ProxyPingResult::success(0), ProxyLinkSheetState::Success, "0 ms"},
        {"failed", ProxyPingResult::failure(), ProxyLinkSheetState::Failure, "Failed"},
        {"no latency", ProxyPingResult{false, std::nullopt}, ProxyLinkSheetState::Failure, "Failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PingGate gate;
        // Declared after the gate and therefore destroyed before it, as its ping function points
        // into the gate.
        ProxyLinkSheetState state(socks(), gate.function());
        // Nothing connects to the sender's server until the user asks.
        EXPECT_EQ(state.outcome(), ProxyLinkSheetState::Untested);
        EXPECT_EQ(state.statusText(), QStringLiteral("Tap “Test speed” to check latency"));
        EXPECT_TRUE(gate.pinged.isEmpty());

        state.runPing();
        EXPECT_EQ(state.outcome(), ProxyLinkSheetState::Pinging);
        EXPECT_EQ(state.statusText(), QStringLiteral("Testing…"));
        // A second request while the first is still running is ignored, so the gate has seen one
        // ping and not two.
        state.runPing();
        EXPECT_EQ(gate.pinged.size(), 1);

        gate.release(c.result);
        // The wait lets the event loop run, since the ping may resume later than the release.
        ASSERT_TRUE(waitUntil([&] { return !state.pinging(); }));
        EXPECT_EQ(state.outcome(), c.outcome);
        EXPECT_EQ(state.statusText(), c.status);
        EXPECT_FALSE(state.pinging());
    }
}

TEST(ProxyLinkSheet, TypeLabelsAndServerLine)
{
    // A type that is not known gets the SOCKS5 label instead of an empty one.
    const std::pair<const char *, const char *> cases[]
        = {{"http", "HTTP"}, {"mtproto", "MTProto"}, {"socks5", "SOCKS5"}, {"other", "SOCKS5"}};
    for (const auto &[type, label] : cases) {
        ProxyConfig config = socks("proxy.example", 443);
        config.type = type;
        // No ping function is needed, because the label and the server line depend on the
        // configuration alone.
        ProxyLinkSheetState state(config, {});
        EXPECT_EQ(state.typeLabel(), label);
        EXPECT_EQ(state.serverLine(), "proxy.example:443");
    }
}

TEST(ProxyLinkSheet, LatePingAfterCloseIsIgnored)
{
    PingGate gate;
    // Held by pointer so that the test can destroy the state before the gate.
    auto state = std::make_unique<ProxyLinkSheetState>(socks(), gate.function());
    state->runPing();
    state->dismiss();
    // Closing without a button gives -1, and the first answer is final: the later choose(1) must
    // not change it.
    EXPECT_EQ(state->answer(), -1);
    state->choose(1);
    EXPECT_EQ(state->answer(), -1);
    gate.release(ProxyPingResult::success(5));
    // The result arrived after the sheet was closed, so the state stays as it was at that moment.
    EXPECT_EQ(state->outcome(), ProxyLinkSheetState::Pinging);
    state.reset();
    // Signals once more with the state already destroyed; nothing may reach back into it.
    gate.release(ProxyPingResult::success(5));
}

// Adding applies the proxy to TDLib first, then saves it with its secret in the secure store.
class ProxyLinkAddTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        fake.respond("getProxies", [](int, const QJsonObject &) {
            return std::optional<QJsonObject>(QJsonObject{{"@type", "addedProxies"}, {"proxies", QJsonArray()}});
        });
        fake.respond("addProxy", [this](int, const QJsonObject &) {
            // Reads addWorks when the request arrives, so a row can change the outcome after SetUp
            // has run.
            return std::optional<QJsonObject>(addWorks
                                                  ? QJsonObject{{"@type", "addedProxy"}, {"id", 3}}
                                                  : QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "BAD"}});
        });
        fake.answer("enableProxy", QJsonObject{{"@type", "ok"}});
        fake.answer("pingProxy", QJsonObject{{"@type", "seconds"}, {"seconds", 0.1}});
    }
    bool addWorks = true;
    const QString link = QStringLiteral("https://t.me/proxy?server=mt.example&port=443&secret=ee00112233");
};

TEST_F(ProxyLinkAddTest, OutcomesOfTheSheet)
{
    struct Case {
        const char *name;
        // std::nullopt plays a sheet closed without a button, which must have the same effect as
        // Cancel.
        std::optional<ProxyLinkAction> answer;
        bool addWorks;
        QStringList events;
        bool saved;
    } cases[] = {
        {"added", ProxyLinkAction::Add, true, {"sheet MTProto mt.example:443"}, true},
        {"cancelled", ProxyLinkAction::Cancel, true, {"sheet MTProto mt.example:443"}, false},
        {"dismissed", std::nullopt, true, {"sheet MTProto mt.example:443"}, false},
        {"TDLib refuses", ProxyLinkAction::Add, false, {"sheet MTProto mt.example:443", "toast proxyAddFailed"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh stores for each row, or the proxy saved by the first row would make the later ones
        // look saved. The handler is built anew because the old one still holds the previous
        // stores.
        prefs = std::make_shared<MemoryPreferences>();
        secrets = std::make_shared<MemorySecretStore>();
        handler = std::make_unique<LinkHandler>(
            LinkHandler::Options{client.get(), std::make_shared<RecordingOpener>(record),
                                 std::make_shared<RecordingExternal>(record), prefs, secrets});
        record = LinkRecord();
        record.sheetAnswer = c.answer;
        addWorks = c.addWorks;
        // The fake keeps its requests over all rows, so only the difference to this count says
        // anything about the current one.
        const qsizetype pingsBefore = fake.requestsOf("pingProxy").size();
        const QStringList sent = open(link);
        EXPECT_EQ(record.events, c.events);
        // A proxy link is parsed locally, so TDLib is not asked to classify it.
        EXPECT_FALSE(sent.contains("getInternalLinkType"));
        const ProxyConfig saved = awaitTask(ProxyConfig::load(prefs, secrets));
        EXPECT_EQ(saved.server == "mt.example", c.saved);
        if (c.saved) {
            EXPECT_EQ(saved.secret, "ee00112233");
            EXPECT_TRUE(secrets->values().values().contains("ee00112233"));
            // Goes through the keys one by one, so the secret is noticed under whatever name it
            // might have been stored.
            for (const QString &key : prefs->keys())
                EXPECT_FALSE(prefs->getString(key).value_or(QString()).contains("ee00112233")) << key.toStdString();
        }
        // Testing for a missing answer first keeps the dereference valid. Neither adding nor
        // pinging may happen without consent, as both involve the sender's server.
        if (!c.answer || *c.answer == ProxyLinkAction::Cancel) {
            EXPECT_FALSE(sent.contains("addProxy"));
            EXPECT_EQ(fake.requestsOf("pingProxy").size(), pingsBefore);
        }
    }
}

TEST_F(ProxyLinkAddTest, EmptyServerFailsTheTestAtOnce)
{
    // Uses the real ping function instead of the gate, with an empty server and port 0, so the
    // failure comes from the ping code itself.
    ProxyLinkSheetState state(socks("", 0),
                              [this](ProxyConfig config) { return ProxyPing::pingProxyConfig(config, *client); });
    state.runPing();
    ASSERT_TRUE(waitUntil([&] { return !state.pinging(); }));
    EXPECT_EQ(state.outcome(), ProxyLinkSheetState::Failure);
    EXPECT_EQ(state.statusText(), "Failed");
}

// The sheet on screen: shown by the link, test on tap, closed by its buttons.
class ProxyLinkSheetViewTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Set before the controller is created, so that it starts from the light mode.
        themePrefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(themePrefs);
        display = std::make_unique<DisplaySettings>(themePrefs);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Owned by the view, so it lives as long as the item made from it.
        auto *component = new QQmlComponent(view->engine(), view.get());
        component->setData("import QtQuick\nItem {}\n", QUrl(QStringLiteral("qrc:/test/Host.qml")));
        auto *host = qobject_cast<QQuickItem *>(component->create());
        if (!host)
            fprintf(stderr, "host: %s\n", qPrintable(component->errorString()));
        ASSERT_TRUE(host);
        // Makes the bare item the root of the view, which gives the sheet something to attach to
        // without loading a page of the app.
        view->setContent(QUrl(), component, host);
        view->resize(420, 520);
        host->setSize(QSizeF(420, 520));
    }
    void TearDown() override
    {
        // The view goes first, so no QML is left when the theme objects are destroyed.
        view.reset();
        display.reset();
        theme.reset();
    }

    // Saves a picture for people to look at; nothing is compared with it. The folder comes from
    // VESK_TEST_OUTPUT, or is the temporary folder when that is not set.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/chat_links");
        QDir().mkpath(dir);
        view->grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    QObject *find(const char *name) const { return view->contentItem()->findChild<QObject *>(QLatin1StringView(name)); }
    // Gives null both when the name is not found and when the object is not a visual item.
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(find(name)); }

    void tap(const char *name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name;
        // Clicks need window coordinates: an item of 100 by 40 whose corner is at 20, 300 is hit
        // at 70, 320.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    std::shared_ptr<MemoryPreferences> themePrefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QQuickView> view;
};

TEST_F(ProxyLinkSheetViewTest, ShowsTestsAndAnswers)
{
    PingGate gate;
    handler = std::make_unique<LinkHandler>(
        LinkHandler::Options{client.get(), std::make_shared<RecordingOpener>(record),
                             std::make_shared<RecordingExternal>(record), prefs, secrets, gate.function()});
    fake.respond("getProxies", [](int, const QJsonObject &) {
        return std::optional<QJsonObject>(QJsonObject{{"@type", "addedProxies"}, {"proxies", QJsonArray()}});
    });
    fake.answer("addProxy", QJsonObject{{"@type", "addedProxy"}, {"id", 3}});
    fake.answer("enableProxy", QJsonObject{{"@type", "ok"}});
    fake.answer("pingProxy", QJsonObject{{"@type", "seconds"}, {"seconds", 0.1}});

    // The light round adds the proxy and the dark one cancels, so both buttons are used.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        theme->setMode(dark ? AppearanceMode::Dark : AppearanceMode::Light);
        view->setColor(dark ? QColor("#000000") : QColor("#F2F2F7"));
        view->show();
        QQuickItem *root = view->rootObject();
        ASSERT_TRUE(root);
        bool done = false;
        // Kept in a variable because the coroutine uses the lambda's captures again after openLink
        // returns.
        auto body = [&]() -> QCoro::Task<> {
            co_await handler->openLink(ItemLinkContext::of(root),
                                       QStringLiteral("tg://socks?server=203.0.113.7&port=1080&user=u&pass=p"));
            done = true;
        };
        // openLink does not finish until the sheet is answered, so the task is held here while the
        // test works with the sheet.
        auto running = body();
        ASSERT_TRUE(waitUntil([&] { return item("proxyLinkSheet") || find("proxyLinkSheet"); }));
        // A width above zero shows that the button has been laid out; before that its centre would
        // be the wrong place to tap.
        ASSERT_TRUE(waitUntil([&] { return item("addButton") && item("addButton")->width() > 0; }));
        QCoreApplication::processEvents();
        auto *status = find("statusText");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->property("text").toString(), QStringLiteral("Tap “Test speed” to check latency"));
        EXPECT_EQ(find("typePill")->property("text").toString(), "SOCKS5");
        EXPECT_EQ(find("serverLine")->property("text").toString(), "203.0.113.7:1080");
        EXPECT_TRUE(gate.pinged.isEmpty());
        shoot(dark ? "proxy_link_sheet_untested_dark" : "proxy_link_sheet_untested_light");

        tap("pingChip");
        ASSERT_TRUE(waitUntil([&] { return gate.pinged.size() == 1; }));
        shoot(dark ? "proxy_link_sheet_pinging_dark" : "proxy_link_sheet_pinging_light");
        // A tap during a running test must not start another ping.
        tap("pingChip");
        EXPECT_EQ(gate.pinged.size(), 1);
        gate.release(ProxyPingResult::success(87));
        ASSERT_TRUE(waitUntil([&] { return status->property("text").toString() == "87 ms"; }));
        shoot(dark ? "proxy_link_sheet_success_dark" : "proxy_link_sheet_success_light");
        // Once a test has ended, the same chip starts a new one, and its failure replaces the
        // earlier success.
        tap("pingChip");
        gate.release(ProxyPingResult::failure());
        ASSERT_TRUE(waitUntil([&] { return status->property("text").toString() == "Failed"; }));
        shoot(dark ? "proxy_link_sheet_failed_dark" : "proxy_link_sheet_failed_light");

        tap(dark ? "cancelButton" : "addButton");
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The sheet may go a little later than the answer, hence the wait.
        EXPECT_TRUE(waitUntil([&] { return !find("proxyLinkSheet"); }));
        if (!dark) {
            const ProxyConfig saved = awaitTask(ProxyConfig::load(prefs, secrets));
            EXPECT_EQ(saved.server, "203.0.113.7");
            // The password from the link comes back through load, which joins the preferences with
            // the secret store.
            EXPECT_EQ(saved.password, "p");
            // The password is kept in the secure store only, never in the preferences.
            EXPECT_EQ(secrets->values().value(QStringLiteral("vesk.proxy.password")), "p");
            EXPECT_FALSE(prefs->getString(QStringLiteral("vesk.proxy.password")).has_value());
        }
        // The light round leaves two entries, and the next round expects none before its first
        // tap.
        gate.pinged.clear();
    }
}

#include "proxy_link_sheet_test.moc"
