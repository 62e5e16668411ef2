// A bot's mini app opened as the shell opens it, over the scripted TDLib and a loopback page,
// in a real window under Xvfb: the time from the tap to the first window frame after the page
// has drawn its first frame and said it is ready, for the first launch in the process (which
// loads the web engine) and for later ones; and the resident memory of the app (and of the
// web engine's page processes) before, with the mini app open and after it closed.
#include "bench_figures.h"
#include "bench_world.h"

#include "components/client_context.h"
#include "miniapp/mini_app_opener.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/loopback_http_server.h"
#include "support/scripted_client.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 kBot = 700001;
constexpr int kLaterLaunches = 5;

const char kPage[] = R"html(<!doctype html><html><body style="margin:0;background:#3d7ab8">
<h2 style="color:white;margin:24px">Bench shop</h2>
<script>
requestAnimationFrame(function () {
  window.TelegramWebviewProxy.postEvent('web_app_ready', '');
});
</script></body></html>)html";

// The resident memory of the web engine's own processes (every descendant of this one: its
// zygotes and the page processes they fork), in MB.
double childrenResidentMb()
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, double> residentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // The command name may hold spaces: the fields after it are counted from its ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 22)
            continue;
        parentOf.insert(pid, fields.at(1).toLongLong());
        residentOf.insert(pid, fields.at(21).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6);
    }
    double total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 up = it.value();
        for (int depth = 0; depth < 8 && up > 1; ++depth) {
            if (up == getpid()) {
                total += residentOf.value(it.key());
                break;
            }
            up = parentOf.value(up, 0);
        }
    }
    return total;
}

void runUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Launch {
    double tapToFrameMs = 0;
    double openMb = 0;
    double openChildrenMb = 0;
};

// One launch: the tap, the page's ready, the frame after it; then the page is closed.
Launch launch(QQuickView &view, MiniAppOpener &opener, const QString &url)
{
    Launch result;
    bool ready = false;
    bool framed = false;
    QMetaObject::Connection readyWatch;
    const QMetaObject::Connection pageWatch = QObject::connect(&opener, &MiniAppOpener::pageChanged, [&] {
        if (MiniAppPageViewModel *page = opener.page())
            readyWatch = QObject::connect(page, &MiniAppPageViewModel::scriptRequested, [&](const QString &script) {
                if (script.contains(QLatin1String("theme_changed")))
                    ready = true;
            });
    });
    QElapsedTimer clock;
    clock.start();
    opener.open(view.rootObject(), kBot, kBot, QStringLiteral("Bench"), url);
    runUntil([&] { return ready; });
    const QMetaObject::Connection frameWatch
        = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { framed = true; });
    view.update();
    runUntil([&] { return framed; });
    result.tapToFrameMs = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(frameWatch);
    QObject::disconnect(pageWatch);
    QObject::disconnect(readyWatch);
    spin(500);
    result.openMb = residentMb();
    result.openChildrenMb = childrenResidentMb();
    if (MiniAppPageViewModel *page = opener.page())
        page->closePage();
    runUntil([&] { return opener.page() == nullptr; });
    return result;
}

} // namespace

// The anonymous (heap) share of this process's resident memory, in MB.
double residentAnonMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toDouble() / 1000;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("miniapp_bench", argc, argv))
        return *status;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QSG_RHI_BACKEND", "opengl");
    if (getuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox " + qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("VESK_TDJSON", fakeTdPath().toUtf8());
    QApplication app(argc, argv);

    LoopbackHttpServer server;
    server.respond("/app", {200, kPage, "text/html"});
    const QString url = server.baseUrl() + QStringLiteral("/app");
    qputenv("VESK_FAKE_MINIAPP_URL", url.toUtf8());

    WorldBuilder::UserSpec me;
    me.id = world::kMe;
    me.firstName = QStringLiteral("Alex");
    WorldBuilder b(me);
    b.addUser({.id = kBot, .firstName = QStringLiteral("Shop"), .username = QStringLiteral("shopbot"), .bot = true});
    fakeTd().world().load(b.build());
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setBool(QStringLiteral("miniapp_allowed_bot_%1").arg(kBot), true);
    Preferences::setShared(prefs);
    TdClient client(scriptedClientOptions(prefs, home.path()));
    bool started = false;
    [&]() -> QCoro::Task<> {
        co_await client.start();
        started = true;
    }();
    runUntil([&] { return started && client.latestChatFoldersUpdate().has_value(); });

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    ClientContext::install(*view.engine(), &client);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QFile qml(home.filePath(QStringLiteral("shell.qml")));
    if (!qml.open(QIODevice::WriteOnly))
        return 1;
    qml.write("import QtQuick\nimport Vesk.Miniapp\nItem { property MiniAppOpener opener: MiniAppOpener {} }\n");
    qml.close();
    view.setSource(QUrl::fromLocalFile(qml.fileName()));
    view.resize(800, 600);
    view.show();
    auto *opener = qvariant_cast<MiniAppOpener *>(view.rootObject()->property("opener"));
    if (!opener) {
        for (const QQmlError &error : view.errors())
            std::printf("%s\n", qPrintable(error.toString()));
        std::printf("the shell did not load\n");
        return 1;
    }
    spin(500);

    const double beforeMb = residentMb();
    const double beforeAnonMb = residentAnonMb();
    const Launch first = launch(view, *opener, url);
    spin(1500);
    const double afterFirstMb = residentMb();
    const double afterFirstAnonMb = residentAnonMb();
    const double afterFirstChildrenMb = childrenResidentMb();
    QList<double> later;
    double worstAfterMb = afterFirstMb;
    Launch last;
    for (int i = 0; i < kLaterLaunches; ++i) {
        last = launch(view, *opener, url);
        later << last.tapToFrameMs;
        spin(1500);
        worstAfterMb = std::max(worstAfterMb, residentMb());
    }
    std::printf("\nmini app, tap to the first frame of a loopback page (800x600 window under Xvfb)\n");
    std::printf("first launch in the process (loads the web engine): %.0f ms\n", first.tapToFrameMs);
    std::printf("later launches: median %.0f ms, worst %.0f ms (%d runs)\n", percentile(later, 0.5),
                *std::max_element(later.begin(), later.end()), kLaterLaunches);
    std::printf("resident memory: before %.1f MB; first mini app open %.1f MB (+%.1f MB of page processes); "
                "after it closed %.1f MB\n",
                beforeMb, first.openMb, first.openChildrenMb, afterFirstMb);
    std::printf("later launches: open %.1f MB (+%.1f MB of page processes); highest after closing %.1f MB\n",
                last.openMb, last.openChildrenMb, worstAfterMb);
    std::printf("after the first closed: %.1f MB of page processes left; heap (anonymous) %.1f MB before, %.1f MB "
                "after\n",
                afterFirstChildrenMb, beforeAnonMb, afterFirstAnonMb);
    const double kept = worstAfterMb - afterFirstMb;
    std::printf("after closing, later launches keep %.1f MB over the first close (at most 20: %s); the web "
                "engine itself keeps %.1f MB once loaded\n",
                kept, kept <= 20 ? "yes" : "NO", afterFirstMb - beforeMb);
    client.shutdown();
    return 0;
}
