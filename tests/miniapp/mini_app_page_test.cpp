// The page's state and its events, its closing and the web-app session.
#include "mini_app_fixture.h"
#include "miniapp/mini_app_bridge.h"
#include "miniapp/mini_app_page_view_model.h"

#include "support/quick_view.h"

#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// The port is not the default for https, so an origin check that leaves out the port would fail
// below.
const QString kUrl = QStringLiteral("https://app.example:8443/shop?x=1");

// The fifth value is the button text and the sixth the title. The launch id exceeds 32 bits and is
// expected back unchanged when the session is closed.
MiniAppLaunchArgs sessionLaunch()
{
    return {kUrl, kBot, MiniAppLaunchKind::Session, 99887766554433LL, QString(), QStringLiteral("Shop")};
}

// There is no launch id, hence no session to close. The button text is set because it goes back to
// the bot along with the data, and the title is empty to show the default.
MiniAppLaunchArgs urlOnlyLaunch()
{
    return {kUrl, kBot, MiniAppLaunchKind::UrlOnly, std::nullopt, QStringLiteral("Order"), QString()};
}

// The event names of the receive scripts the page ran, with their data.
struct SentEvents {
    // Listens to the scripts the page asks to run and sorts them by shape, so tests can check the
    // order and content of events without a browser.
    explicit SentEvents(MiniAppPageViewModel &page)
    {
        QObject::connect(&page, &MiniAppPageViewModel::scriptRequested, [this](const QString &script) {
            // For receiveEvent("theme_changed",{...});}}catch it captures the name and the JSON.
            // The greedy second group runs up to the last closing sequence, so a parenthesis
            // inside the data does not cut it short.
            static const QRegularExpression call(QStringLiteral("receiveEvent\\(\"([a-z_]+)\",(.*)\\);\\}\\}catch"));
            const QRegularExpressionMatch m = call.match(script);
            if (m.hasMatch()) {
                names << m.captured(1);
                // Appended together with the name, so data[i] belongs to names[i].
                data << QJsonDocument::fromJson(m.captured(2).toUtf8()).object();
            } else {
                // Scripts of another shape are kept apart, so they do not shift the indexes of the
                // other two lists.
                others << script;
            }
        });
    }
    QStringList names;
    QList<QJsonObject> data;
    QStringList others;
};

class MiniAppPageTest : public MiniAppFixture {
protected:
    // Builds a page that is ready to talk: theme and full-screen setter are in place before the
    // web view is attached. Without the attachment the page would send no events at all.
    std::unique_ptr<MiniAppPageViewModel> makePage(MiniAppLaunchArgs args)
    {
        auto page = std::make_unique<MiniAppPageViewModel>(std::move(args), client.get());
        page->setTheme(MiniAppTheme{});
        // Records what the page asks of the window and completes at once, so the list also shows
        // the order of entering and leaving.
        page->setFullScreenSetter([this](bool on) -> QCoro::Task<> {
            fullScreenCalls << on;
            co_return;
        });
        page->attachWebView(true);
        return page;
    }
    QList<bool> fullScreenCalls;
};

} // namespace

// The rows fit a width of the window less 48, held between 280 and 420 and then to the window: 450
// gives 402, 300 gives 280 and not 252, and 260 gives 260. The height is nine tenths, so 1080
// gives 972. Full size takes the whole window.
TEST(MiniAppPanelSize, FollowsTheWindow)
{
    const struct {
        qreal w, h;
        bool full;
        QSizeF size;
    } cases[] = {
        {600, 800, false, {420, 720}}, {450, 800, false, {402, 720}}, {1920, 1080, false, {420, 972}},
        {300, 400, false, {280, 360}}, {260, 300, false, {260, 270}}, {800, 600, true, {800, 600}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MiniAppPageViewModel::panelSize(c.w, c.h, c.full), c.size) << c.w << "x" << c.h;
}

TEST_F(MiniAppPageTest, ReadySendsThemeViewportAndSafeAreasInOrder)
{
    auto page = makePage(sessionLaunch());
    page->setWindowHeight(767.6);
    // QMarginsF takes left, top, right, bottom. Fractions are rounded to the nearest whole number,
    // so left 1.4 is sent as 1 and top 2.6 as 3, like the height 767.6 as 768.
    page->setSafeArea(QMarginsF(1.4, 2.6, 0, 0));
    SentEvents sent(*page);
    page->bridgeMessage(R"({"eventType":"web_app_ready","eventData":""})", QUrl(kUrl));
    // Comparing the whole list checks the order as well as the set of events.
    EXPECT_EQ(sent.names,
              (QStringList{"theme_changed", "viewport_changed", "safe_area_changed", "content_safe_area_changed"}));
    ASSERT_EQ(sent.data.size(), 4);
    EXPECT_EQ(sent.data[0].value("theme_params").toObject().value("button_color").toString(), "#007aff");
    EXPECT_EQ(sent.data[1], (QJsonObject{{"height", 768}, {"is_state_stable", true}, {"is_expanded", true}}));
    EXPECT_EQ(sent.data[2], (QJsonObject{{"top", 3}, {"bottom", 0}, {"left", 1}, {"right", 0}}));
    EXPECT_EQ(sent.data[3], sent.data[2]);

    // Detached from its web view, the page sends nothing.
    page->attachWebView(false);
    page->bridgeMessage("web_app_request_theme", QUrl(kUrl));
    EXPECT_EQ(sent.names.size(), 4);
}

TEST_F(MiniAppPageTest, OnlyTheLaunchOriginSpeaksForTheMiniApp)
{
    auto page = makePage(sessionLaunch());
    QSignalSpy back(page.get(), &MiniAppPageViewModel::backButtonChanged);
    const QString show = R"({"eventType":"web_app_setup_back_button","eventData":"{\"is_visible\":true}"})";
    // The first three differ from the launch origin in port, scheme and host in turn; the last
    // three have no web origin.
    for (const char *other : {"https://app.example/shop", "http://app.example:8443/", "https://evil.example:8443/",
                              "about:blank", "file:///tmp/a.html", ""})
        page->bridgeMessage(show, QUrl(QString::fromUtf8(other)));
    EXPECT_EQ(back.count(), 0);
    // Host case, path and fragment do not count: scheme, host and port are what must match.
    page->bridgeMessage(show, QUrl("https://APP.example:8443/other/page#x"));
    EXPECT_TRUE(page->backButtonVisible());

    using N = MiniAppPageViewModel;
    QSignalSpy links(page.get(), &MiniAppPageViewModel::linkRequested);
    // Another page of the launch origin stays in the web view and does not go to the link handler.
    EXPECT_EQ(page->navigationRequested(QUrl("https://app.example:8443/next"), true), N::Allow);
    page->userInput();
    // The panel does not leave its origin: the navigation is refused, and the address goes to the
    // link handler because the user has just pressed.
    EXPECT_EQ(page->navigationRequested(QUrl("https://elsewhere.example/x"), true, true), N::Refuse);
    // A fresh press, so the refusals below come from the kind of address and not from a missing
    // press.
    page->userInput();
    EXPECT_EQ(page->navigationRequested(QUrl("file:///etc/passwd"), true, true), N::Refuse);
    EXPECT_EQ(page->navigationRequested(QUrl("javascript:alert(1)"), true, true), N::Refuse);
    EXPECT_EQ(page->navigationRequested(QUrl("smb://host/share"), true, true), N::Refuse);
    // A false second argument marks a frame inside the page. Frames may load other web addresses
    // and about:blank, but not files.
    EXPECT_EQ(page->navigationRequested(QUrl("https://ads.example/frame"), false), N::Allow);
    EXPECT_EQ(page->navigationRequested(QUrl("about:blank"), false), N::Allow);
    EXPECT_EQ(page->navigationRequested(QUrl("file:///etc/passwd"), false), N::Refuse);
    ASSERT_EQ(links.count(), 1) << "only the other web address goes to the link handler";
    EXPECT_EQ(links[0][0].toString(), "https://elsewhere.example/x");
}

TEST_F(MiniAppPageTest, LinkEventsReachTheLinkHandlerOnlyForWebAndServiceLinks)
{
    auto page = makePage(sessionLaunch());
    QSignalSpy links(page.get(), &MiniAppPageViewModel::linkRequested);
    // Each event has its own check: open_link takes web addresses and drops the file and tg: ones,
    // while open_tg_link drops the ordinary web address given as its url.
    for (const char *message :
         {"web_app_open_link\nhttps://example.org/a", "web_app_open_link\nfile:///etc/passwd",
          "web_app_open_link\ntg://resolve?domain=x",
          R"({"eventType":"web_app_open_tg_link","eventData":"{\"path_full\":\"/shopbot?start=1\"}"})",
          R"({"eventType":"web_app_open_tg_link","eventData":"{\"url\":\"https://example.org/b\"}"})"}) {
        // A press before every message keeps the user-input rule out of the way, so a missing link
        // was turned down for its address.
        page->userInput();
        page->bridgeMessage(QString::fromUtf8(message), QUrl(kUrl));
    }
    QStringList opened;
    for (const auto &call : links)
        opened << call[0].toString();
    EXPECT_EQ(opened, (QStringList{"https://example.org/a", "https://t.me/shopbot?start=1"}));
}

TEST_F(MiniAppPageTest, MainAndBackButtons)
{
    auto page = makePage(sessionLaunch());
    SentEvents sent(*page);
    page->bridgeMessage(
        R"({"eventType":"web_app_setup_main_button","eventData":"{\"is_visible\":true,\"text\":\"\"}"})", QUrl(kUrl));
    EXPECT_FALSE(page->mainButtonShown()) << "no text, no button";
    // Pressing a button that is not shown must send nothing; the empty list further down covers
    // this press too.
    page->pressMainButton();
    page->bridgeMessage(
        R"({"eventType":"web_app_setup_main_button","eventData":"{\"is_visible\":true,\"text\":\"Pay\",\"is_active\":false}"})",
        QUrl(kUrl));
    EXPECT_TRUE(page->mainButtonShown());
    // The message has no colour, so the brand blue with white text is used.
    EXPECT_EQ(page->mainButtonColor(), QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(page->mainButtonTextColor(), QColor(Qt::white));
    page->pressMainButton();
    EXPECT_TRUE(sent.names.isEmpty()) << "an inactive button sends nothing";
    page->bridgeMessage(
        R"({"eventType":"web_app_setup_main_button","eventData":"{\"is_visible\":true,\"text\":\"Pay\",\"color\":\"#101010\"}"})",
        QUrl(kUrl));
    EXPECT_EQ(page->mainButtonColor(), QColor(0x10, 0x10, 0x10));
    // The last setup left out is_active, which makes the button active again, and this press is
    // the first to be sent.
    page->pressMainButton();
    // The back button has not been shown yet, so this press sends nothing. Of the two back presses
    // only the later one appears in the list.
    page->pressBack();
    page->bridgeMessage(R"({"eventType":"web_app_setup_back_button","eventData":"{\"is_visible\":true}"})", QUrl(kUrl));
    page->pressBack();
    EXPECT_EQ(sent.names, (QStringList{"main_button_pressed", "back_button_pressed"}));
}

TEST_F(MiniAppPageTest, EscapeLeavesFullScreenFirstThenClosesAndEndsTheSessionOnce)
{
    auto page = makePage(sessionLaunch());
    QSignalSpy finished(page.get(), &MiniAppPageViewModel::finished);
    SentEvents sent(*page);
    // The page's expand fills the app's window, never the screen.
    page->bridgeMessage("web_app_expand", QUrl(kUrl));
    // Changing the size is asynchronous, so the state has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return page->windowFullScreen(); }));
    EXPECT_EQ(sent.names, QStringList{"viewport_changed"});
    // Neither a repeated expand nor the page's own full-screen request may reach the setter, which
    // would change the whole window.
    page->bridgeMessage("web_app_expand", QUrl(kUrl));
    page->pageFullScreenRequested(true);
    EXPECT_TRUE(fullScreenCalls.isEmpty()) << "a page never reaches the window's full screen";

    page->escapePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->windowFullScreen(); }));
    EXPECT_EQ(finished.count(), 0) << "the first Escape only leaves full screen";
    // Leaving full screen changes the insets, so the page is told of its safe area again.
    EXPECT_TRUE(waitUntil([&] { return sent.names.count("safe_area_changed") == 1; }));

    // The menu's full screen is the window's; closing leaves it before the route closes.
    page->toggleFullScreen();
    // The state reads the same as after expand, but this time the setter was called with true,
    // which is what the list below records.
    ASSERT_TRUE(waitUntil([&] { return page->windowFullScreen(); }));
    // Two closings in a row, one from the app and one from the page, must still give a single
    // finished signal.
    page->closePage();
    page->bridgeMessage("web_app_close", QUrl(kUrl));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // True says that the page ran; a web view that fails to start reports false.
    EXPECT_TRUE(finished[0][0].toBool());
    // The expand at the start left no entry, so the pair belongs to the menu's full screen alone,
    // and the window is restored on closing.
    EXPECT_EQ(fullScreenCalls, (QList<bool>{true, false}));
    EXPECT_FALSE(page->windowFullScreen());
    // Destroying the page also ends an open session, so the count below would be two if closing
    // had not noted that it was done.
    page.reset();
    QCoreApplication::processEvents();
    const auto closes = fake.requestsOf("closeWebApp");
    ASSERT_EQ(closes.size(), 1);
    // Sent as text, the form TDLib's JSON uses for 64-bit integers.
    EXPECT_EQ(closes[0].request.value("web_app_launch_id").toString(), "99887766554433");
}

TEST_F(MiniAppPageTest, DataSendGoesToTheBotOnlyForUrlOnlyLaunches)
{
    fake.answer("sendWebAppData", {{"@type", "ok"}});
    auto urlOnly = makePage(urlOnlyLaunch());
    // The launch had no title, and the button text does not take its place here.
    EXPECT_EQ(urlOnly->title(), "Mini App");
    QSignalSpy finished(urlOnly.get(), &MiniAppPageViewModel::finished);
    // The data is itself JSON, {"data":"size=M"}, and only the inner value is expected to reach
    // the bot.
    urlOnly->bridgeMessage(R"({"eventType":"web_app_data_send","eventData":"{\"data\":\"size=M\"}"})", QUrl(kUrl));
    // Sending data also closes the page.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return count("sendWebAppData") == 1; }));
    const QJsonObject sent = fake.requestsOf("sendWebAppData")[0].request;
    EXPECT_EQ(sent.value("data").toString(), "size=M");
    EXPECT_EQ(sent.value("button_text").toString(), "Order");
    urlOnly.reset();

    auto session = makePage(sessionLaunch());
    QSignalSpy sessionFinished(session.get(), &MiniAppPageViewModel::finished);
    // A session page closes on this event as well, but its data is not sent: the count stays at
    // the one from the first page.
    session->bridgeMessage("web_app_data_send\nsize=L", QUrl(kUrl));
    ASSERT_TRUE(waitUntil([&] { return sessionFinished.count() == 1; }));
    session.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(count("sendWebAppData"), 1);
    EXPECT_EQ(count("closeWebApp"), 1) << "the url-only launch closed no session";
}

TEST_F(MiniAppPageTest, FailedWebViewAndDismissal)
{
    // The address cannot be loaded, but the launch has id 5, so a session still has to be closed.
    auto broken = makePage({"not a url", kBot, MiniAppLaunchKind::Session, 5, QString(), QString()});
    QSignalSpy failed(broken.get(), &MiniAppPageViewModel::finished);
    EXPECT_FALSE(broken->startWebView());
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_FALSE(failed[0][0].toBool());

    // A page dismissed by the barrier while full screen still leaves it and its session.
    auto page = makePage(sessionLaunch());
    page->toggleFullScreen();
    ASSERT_TRUE(waitUntil([&] { return page->windowFullScreen(); }));
    // Forgets the entry into full screen, so what follows is the work of the destructor alone.
    fullScreenCalls.clear();
    page.reset();
    // Checked straight after the reset with no waiting, so the window has to be restored during
    // destruction itself.
    EXPECT_EQ(fullScreenCalls, QList<bool>{false});
    // One request is for the broken page's session and one for this page's.
    EXPECT_TRUE(waitUntil([&] { return count("closeWebApp") == 2; }));
}

// A page opens a link only in answer to the user: a press or key allows one, soon after it,
// and the same link again at once is a repeat.
TEST_F(MiniAppPageTest, LinksAnswerTheUserOnly)
{
    auto page = makePage(sessionLaunch());
    // Time stands still unless the test moves it, so every event up to the jump below happens at
    // the same moment.
    qint64 now = 1000;
    page->setClockForTests([&] { return now; });
    QSignalSpy links(page.get(), &MiniAppPageViewModel::linkRequested);
    const QString open = QStringLiteral("web_app_open_link\nhttps://example.org/%1");
    const QString tg = R"({"eventType":"web_app_open_tg_link","eventData":"{\"path_full\":\"/shopbot?start=%1\"}"})";

    // With no input: bridge links, service links, script navigations and new windows go nowhere.
    for (int i = 0; i < 10; ++i) {
        page->bridgeMessage(open.arg(i), QUrl(kUrl));
        page->bridgeMessage(tg.arg(i), QUrl(kUrl));
        // section('\n', 1) takes what follows the newline, which is the bare address.
        page->newWindowRequested(QUrl(open.arg(i).section('\n', 1)), false);
    }
    page->navigationRequested(QUrl("https://elsewhere.example/x"), true, false);
    // The last argument says the engine saw a user action. That alone is not enough without a
    // press reported by the app.
    page->navigationRequested(QUrl("https://elsewhere.example/y"), true, true);
    EXPECT_EQ(links.count(), 0);

    // One press, a burst of ten: one goes out.
    page->userInput();
    for (int i = 0; i < 10; ++i)
        page->bridgeMessage(open.arg(i), QUrl(kUrl));
    ASSERT_EQ(links.count(), 1);
    // The first message uses up the press, so links 1 to 9 find none left and are dropped, not
    // queued.
    EXPECT_EQ(links[0][0].toString(), "https://example.org/0");

    // A new window the engine marks as the user's still needs the press; the same link again
    // at once is dropped, another one goes.
    page->newWindowRequested(QUrl("https://example.org/w"), true);
    EXPECT_EQ(links.count(), 1);
    page->userInput();
    page->bridgeMessage(open.arg(0), QUrl(kUrl));
    EXPECT_EQ(links.count(), 1) << "a repeat";
    // Goes out without another press: the repeat just dropped did not use up the one before it.
    page->newWindowRequested(QUrl("https://example.org/w"), true);
    EXPECT_EQ(links.count(), 2);

    // A press long ago answers nothing.
    page->userInput();
    // One millisecond past the limit, so the press has expired by the smallest step the clock has.
    now += MiniAppLinkGate::kGestureWindowMs + 1;
    page->bridgeMessage(tg.arg(1), QUrl(kUrl));
    EXPECT_EQ(links.count(), 2);
    page->userInput();
    // The same message as the one just dropped. It is no repeat, because a refused link was not
    // opened.
    page->bridgeMessage(tg.arg(1), QUrl(kUrl));
    ASSERT_EQ(links.count(), 3);
    EXPECT_EQ(links[2][0].toString(), "https://t.me/shopbot?start=1");
}

// A flood of big and repeated events costs little and leaves the page answering at once.
TEST_F(MiniAppPageTest, AFloodOfEventsIsBoundedAndCoalesced)
{
    auto page = makePage(sessionLaunch());
    SentEvents sent(*page);
    QSignalSpy button(page.get(), &MiniAppPageViewModel::mainButtonChanged);
    // The text alone is 102,400 characters, which puts the message over the size the page is
    // willing to read.
    const QString big = QString(R"({"is_visible":true,"text":"%1"})").arg(QString(100 * 1024, u'x'));
    const QString bigMessage = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"eventType", "web_app_setup_main_button"}, {"eventData", big}}).toJson());
    for (int i = 0; i < 2000; ++i)
        page->bridgeMessage(bigMessage, QUrl(kUrl));
    // Not even the first of the flood changes the button, so size is judged message by message and
    // not by the total.
    EXPECT_EQ(button.count(), 0) << "too big to read";
    EXPECT_FALSE(page->mainButtonShown());

    // The theme round trip answers at once after the flood.
    page->bridgeMessage("web_app_request_theme", QUrl(kUrl));
    // The reply is there with no waiting, since the first request in a while is answered directly.
    EXPECT_EQ(sent.names, QStringList{"theme_changed"});

    // Many small updates: the state follows each, the view hears of them once a frame; the
    // last one is what it shows.
    for (int i = 0; i < 2000; ++i) {
        const QJsonObject data{{"is_visible", true}, {"text", QString("Pay %1").arg(i)}};
        page->bridgeMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{
                                                {"eventType", "web_app_setup_main_button"},
                                                {"eventData", QString::fromUtf8(QJsonDocument(data).toJson())},
                                            })
                                  .toJson()),
            QUrl(kUrl));
        page->bridgeMessage("web_app_request_theme", QUrl(kUrl));
    }
    // The state is current right after the loop, before any delayed signal has been sent.
    EXPECT_EQ(page->mainButtonText(), "Pay 1999");
    // The first change is signalled at once. The other 1999 wait for the event loop, which does
    // not run inside the loop above.
    EXPECT_EQ(button.count(), 1);
    EXPECT_EQ(sent.names.count("theme_changed"), 1);
    // Runs the event loop until the delayed signal arrives, which stands for all the changes
    // gathered since the first.
    ASSERT_TRUE(button.wait());
    EXPECT_EQ(button.count(), 2);
    EXPECT_EQ(sent.names.count("theme_changed"), 2) << "one more for all the repeats";

    // A long text is cut.
    page->bridgeMessage(
        QString::fromUtf8(
            QJsonDocument(QJsonObject{
                              {"eventType", "web_app_setup_main_button"},
                              {"eventData", QString(R"({"is_visible":true,"text":"%1"})").arg(QString(1000, u'y'))},
                          })
                .toJson()),
        QUrl(kUrl));
    // The 1000 characters are cut to the limit rather than the message being rejected, so the
    // button still gets its label.
    EXPECT_EQ(page->mainButtonText(), QString(MiniAppMainButton::kMaxTextLength, u'y'));
}

// The window's own presses and keys in the web view count as the user's; elsewhere they do not.
TEST_F(MiniAppPageTest, PressesAndKeysInTheWebViewAnswerForTheUser)
{
    auto page = makePage(sessionLaunch());
    QSignalSpy links(page.get(), &MiniAppPageViewModel::linkRequested);
    QuickView view;
    // The outside item covers x from 0 to 100 and the web item from 100 to 300, so clicks on their
    // centres cannot be confused. The watcher is told its target and does not wrap it.
    ASSERT_TRUE(
        view.showQml("import QtQuick\nimport Vesk.Miniapp\n"
                     "Item { id: root; required property MiniAppPageViewModel page\n"
                     " Item { objectName: 'outside'; width: 100; height: 100 }\n"
                     " Item { id: web; objectName: 'web'; x: 100; width: 200; height: 200; activeFocusOnTab: true }\n"
                     " MiniAppInputWatcher { target: web; page: root.page } }",
                     {{"page", QVariant::fromValue(page.get())}}, QSize(300, 200)));
    const QString open = QStringLiteral("web_app_open_link\nhttps://example.org/%1");
    view.click(view.find("outside"));
    page->bridgeMessage(open.arg(1), QUrl(kUrl));
    EXPECT_EQ(links.count(), 0) << "a press outside the web view";
    view.click(view.find("web"));
    // This link uses up the click, so the next message finds no press left.
    page->bridgeMessage(open.arg(2), QUrl(kUrl));
    page->bridgeMessage(open.arg(3), QUrl(kUrl));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].toString(), "https://example.org/2");
    // A key counts while the web view holds the keyboard.
    view.key(Qt::Key_Return);
    page->bridgeMessage(open.arg(4), QUrl(kUrl));
    // A click gives a plain Item no keyboard focus, so the key went elsewhere and did not count.
    EXPECT_EQ(links.count(), 1);
    view.find("web")->forceActiveFocus();
    view.key(Qt::Key_Return);
    page->bridgeMessage(open.arg(5), QUrl(kUrl));
    ASSERT_EQ(links.count(), 2);
    // Link 5 and not 4: a link refused earlier is not kept until the next key press.
    EXPECT_EQ(links[1][0].toString(), "https://example.org/5");
}
