// The real web view over a loopback page that drives every event of the bridge: a mini app
// opened through the opener as the shell opens it, with the scripted TDLib behind it.
#include "components/client_context.h"
#include "components/memory_trimmer.h"
#include "mini_app_fixture.h"
#include "miniapp/mini_app_opener.h"
#include "support/loopback_http_server.h"
#include "support/quick_settle.h"
#include "support/quick_view.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// Set before the application exists: the web engine shares the window's contexts, draws in
// software without a display, and keeps its profile out of the home folder.
const bool kWebEngineReady = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-dev-shm-usage --single-process");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    static QByteArray home = QByteArray("/tmp/vesk-miniapp-web-XXXXXX");
    if (mkdtemp(home.data()))
        qputenv("XDG_DATA_HOME", home), qputenv("XDG_CACHE_HOME", home);
    return true;
}();

// The mini app: reports what it receives in its title and answers the app's events with the
// next step. A frame of another origin tries to close the app and must not.
const char kPage[] = R"html(<!doctype html><html><head><title>start</title></head>
<body style="margin:0;background:#fafafa;font:16px sans-serif">
<h3 style="margin:16px">Loopback shop</h3><p style="margin:16px">Every bridge event, end to end.</p>
<script>
var got = [];
function post(type, data) {
  window.TelegramWebviewProxy.postEvent(type, data === undefined ? undefined : JSON.stringify(data));
}
window.Telegram = {WebApp: {receiveEvent: function(name, data) {
  got.push(name);
  if (name === 'theme_changed') document.body.style.background = data.theme_params.bg_color;
  if (name === 'viewport_changed') got.push('h' + data.height);
  document.title = got.join(',');
  if (name === 'main_button_pressed') post('web_app_setup_back_button', {is_visible: true});
  if (name === 'back_button_pressed') post('web_app_expand');
}}};
window.addEventListener('message', function(e) { if (e.data === 'web_app_close') post('web_app_close'); });
// Links the page tries without the user: none leaves the page.
function unasked() {
  for (var i = 0; i < 10; i++) post('web_app_open_link', {url: 'https://example.org/ad' + i});
  post('web_app_open_tg_link', {path_full: '/shopbot?start=ad'});
  window.open('https://example.org/popup');
  var a = document.createElement('a');
  a.href = 'https://other.example/file.exe';
  a.download = 'file.exe';
  document.body.appendChild(a);
  a.click();
}
// A press in the page: a burst of the same link, of which one goes out, and a file address,
// which never does.
document.addEventListener('mousedown', function() {
  post('web_app_open_link', {url: 'file:///etc/passwd'});
  for (var i = 0; i < 10; i++) post('web_app_open_link', {url: 'https://example.org/terms'});
});
function begin() {
  unasked();
  post('web_app_ready');
  post('web_app_setup_main_button', {is_visible: true, is_active: true, text: 'Pay 5', color: '#2d8a4e'});
}
</script>
<iframe id="other" style="display:none" onload="begin()" src="%1/frame.html"></iframe>
</body></html>)html";

// Another origin inside the page: it gets no bridge, and its message to the parent is not an
// event.
const char kFrame[] = R"html(<!doctype html><html><body><script>
try { window.TelegramWebviewProxy.postEvent('web_app_close', ''); } catch (e) {}
try { window.VeskMiniAppBridge.postMessage('web_app_close'); } catch (e) {}
try { window.top.TelegramWebviewProxy.postEvent('web_app_close', ''); } catch (e) {}
</script></body></html>)html";

// The resident kilobytes of the web engine's core library that still hold what its file holds
// (read-only mappings without written pages).
qint64 webEngineCleanResidentKb()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    bool inLibrary = false;
    qint64 rss = 0;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[0].contains('-') && !fields[0].endsWith(':'))
            inLibrary = (fields[1] == "r-xp" || fields[1] == "r--p") && line.contains("libQt6WebEngineCore");
        else if (inLibrary && line.startsWith("Rss:"))
            rss = fields.value(1).toLongLong();
        else if (inLibrary && line.startsWith("Anonymous:") && fields.value(1) == "0")
            total += rss;
    }
    return total;
}

// The web views left anywhere in the window.
int webViewsIn(QQuickWindow *window)
{
    int count = 0;
    for (QObject *object : window->contentItem()->findChildren<QObject *>())
        count += object->inherits("QQuickWebEngineView") ? 1 : 0;
    return count;
}

class MiniAppWebViewTest : public MiniAppFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kWebEngineReady);
        MiniAppFixture::SetUp();
        Preferences::setShared(prefs);
        prefs->setBool(QString("miniapp_allowed_bot_%1").arg(kBot), true);
        frames.respond("/frame.html", {200, kFrame, "text/html"});
        app.respond("/shop", {200, QString::fromUtf8(kPage).arg(frames.baseUrl()).toUtf8(), "text/html"});
        fake.answer(
            "openWebApp",
            {{"@type", "webAppInfo"},
             {"launch_id", "4242"},
             {"url",
              QJsonObject{{"@type", "webAppUrl"}, {"url", app.baseUrl() + "/shop"}, {"require_same_origin", true}}}});
        fake.answer("closeWebApp", {{"@type", "ok"}});
        ClientContext::install(*view.engine(), client.get());
        // Under the panel, a tap target of the screen it opened over.
        ASSERT_TRUE(view.showQml("import QtQuick\nimport Vesk.Miniapp\n"
                                 "Item { id: screen; property int tapsBelow: 0\n"
                                 " property MiniAppOpener opener: MiniAppOpener {}\n"
                                 " TapHandler { onTapped: screen.tapsBelow++ } }",
                                 {}, QSize(800, 600)));
        opener = qvariant_cast<MiniAppOpener *>(view.root()->property("opener"));
        ASSERT_TRUE(opener);
    }
    void TearDown() override
    {
        Preferences::setShared(nullptr);
        MiniAppFixture::TearDown();
    }
    QString pageTitle() const
    {
        QQuickItem *web = view.find("miniAppWebView");
        return web ? web->property("title").toString() : QString();
    }

    LoopbackHttpServer app;
    LoopbackHttpServer frames;
    QuickView view;
    MiniAppOpener *opener = nullptr;
};

} // namespace

TEST_F(MiniAppWebViewTest, LoopbackPageDrivesEveryEvent)
{
    QSignalSpy links(opener, &MiniAppOpener::linkRequested);
    opener->open(view.root(), kBot, kBotChat, "Loopback shop", app.baseUrl() + "/shop");
    ASSERT_TRUE(waitUntil([&] { return opener->page() != nullptr; }, 10000));
    MiniAppPageViewModel *page = opener->page();

    // Ready: theme, viewport (the window's height) and both safe areas come back in order.
    const QString afterReady = "theme_changed,viewport_changed,h600,safe_area_changed,content_safe_area_changed";
    ASSERT_TRUE(waitUntil([&] { return pageTitle() == afterReady; }, 60000)) << pageTitle().toStdString();
    ASSERT_TRUE(waitUntil([&] { return page->mainButtonShown(); }));
    EXPECT_EQ(page->mainButtonText(), "Pay 5");
    EXPECT_EQ(page->mainButtonColor(), QColor(0x2d, 0x8a, 0x4e));
    EXPECT_EQ(links.count(), 0) << "nothing opens without the user";
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    view.shot("miniapp", "loopback-page");

    // The main button's press reaches the page, which asks for the back control; its press
    // makes the page expand to full screen.
    view.click(view.find("miniAppMainButton"));
    ASSERT_TRUE(waitUntil([&] { return page->backButtonVisible(); }));
    // The top bar makes room for the back control first.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.window()));
    view.click(view.find("miniAppBack"));
    ASSERT_TRUE(waitUntil([&] { return page->windowFullScreen(); }));
    EXPECT_EQ(view.root()->property("tapsBelow").toInt(), 0) << "the panel's taps stay in the panel";
    ASSERT_TRUE(waitUntil([&] { return pageTitle().endsWith("back_button_pressed,viewport_changed,h600"); }))
        << pageTitle().toStdString();
    EXPECT_TRUE(pageTitle().contains("main_button_pressed"));

    // Escape, with the page holding the keyboard, leaves full screen; the menu's Close ends
    // the page and its session once.
    // A press in the page lets one of its burst of links out; the file address never.
    view.click(view.find("miniAppWebView"));
    ASSERT_TRUE(waitUntil([&] { return view.find("miniAppWebView")->hasActiveFocus(); }));
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    EXPECT_EQ(links[0][1].toString(), "https://example.org/terms");
    view.key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !page->windowFullScreen(); }));
    EXPECT_TRUE(opener->page());
    QPointer<MiniAppPageViewModel> closing(page);
    page->closePage();
    ASSERT_TRUE(waitUntil([&] { return opener->page() == nullptr && !closing; }));
    ASSERT_EQ(fake.requestsOf("closeWebApp").size(), 1);
    EXPECT_EQ(fake.requestsOf("closeWebApp")[0].request.value("web_app_launch_id").toString(), "4242");
    EXPECT_EQ(links.count(), 1);
}

TEST_F(MiniAppWebViewTest, ClosingEventFromThePageEndsItWithoutTheFallback)
{
    app.respond("/shop",
                {200,
                 "<html><body><script>window.TelegramWebviewProxy.postEvent('web_app_close', '')"
                 "</script></body></html>",
                 "text/html"});
    opener->open(view.root(), kBot, kBotChat, "Close", app.baseUrl() + "/shop");
    ASSERT_TRUE(waitUntil([&] { return opener->page() != nullptr; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return opener->page() == nullptr; }, 60000));
    EXPECT_TRUE(waitUntil([&] { return fake.requestsOf("closeWebApp").size() == 1; }));
}

TEST_F(MiniAppWebViewTest, TappingTheBarrierDismissesThePanelAndEndsTheSession)
{
    opener->open(view.root(), kBot, kBotChat, "Shop", app.baseUrl() + "/shop");
    ASSERT_TRUE(waitUntil([&] { return opener->page() != nullptr; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return view.find("miniAppWebView") && !opener->page()->loading(); }, 60000));
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(20, 300));
    ASSERT_TRUE(waitUntil([&] { return opener->page() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return fake.requestsOf("closeWebApp").size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return view.find("miniAppPage") == nullptr; })) << "no page is left over";
}

// Once the last mini app has closed, its web view is gone and the web engine's clean library
// pages are given back; the next mini app still runs on the engine.
TEST_F(MiniAppWebViewTest, AfterTheLastOneClosesTheEngineGivesPagesBackAndStillRuns)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        opener->open(view.root(), kBot, kBotChat, "Shop", app.baseUrl() + "/shop");
        ASSERT_TRUE(waitUntil([&] { return opener->page() != nullptr; }, 10000));
        MiniAppPageViewModel *page = opener->page();
        ASSERT_TRUE(waitUntil([&] { return page->mainButtonShown() && !page->loading(); }, 60000))
            << "the page's script ran and spoke to the app";
        ASSERT_EQ(webViewsIn(view.window()), 1);
        const qint64 openKb = webEngineCleanResidentKb();
        ASSERT_GT(openKb, 0);

        const int trims = MemoryTrimmer::shared().trims();
        page->closePage();
        ASSERT_TRUE(waitUntil([&] { return opener->page() == nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return MemoryTrimmer::shared().trims() > trims; }, 30000));
        EXPECT_EQ(webViewsIn(view.window()), 0);
        EXPECT_LT(webEngineCleanResidentKb(), openKb / 2) << "of " << openKb << " KiB";
    }
}
