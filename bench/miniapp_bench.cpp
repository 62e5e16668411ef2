// A bot's mini app opened as the shell opens it, over the scripted TDLib and a loopback page,
// in a real window under Xvfb: the time from the tap to the first window frame after the page
// has drawn its first frame and said it is ready, for the first launch in the process (which
// loads the web engine) and for later ones; and the resident memory of the app (and of the
// web engine's page processes) before, with the mini app open and after it closed, and what
// the first close leaves by kind of memory. "Before" is taken as the app stands once its first
// screen is up: a dialog of the shell's own kind has been shown and closed, and the app's
// start-up trim has run, so neither the window's first dialog nor the start's idle compiler
// code is counted for or against the mini app.
#include "bench_figures.h"
#include "bench_world.h"

#include "components/client_context.h"
#include "components/memory_trimmer.h"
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
#include <cstdlib>
#include <string_view>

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

// This process's resident memory by kind, in MB, from /proc/self/smaps: anonymous pages (the
// heap, thread stacks, the graphics driver's buffers, data written in library mappings), and
// the pages of files, the web engine's core library apart.
struct ResidentKinds {
    double anonymous = 0;
    double webEngineFiles = 0;
    double otherFiles = 0;
};

ResidentKinds residentKinds()
{
    ResidentKinds kinds;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return kinds;
    // Line by line into a buffer of its own, so that reading leaves the heap as it was.
    char buffer[4096];
    bool webEngine = false;
    double rss = 0;
    qint64 length = 0;
    while ((length = smaps.readLine(buffer, sizeof buffer)) > 0) {
        const std::string_view line(buffer, size_t(length));
        const auto kb = [&] { return std::strtod(buffer + line.find(':') + 1, nullptr) / 1000; };
        if (line.find(':') > line.find(' ')) // "start-end perms offset dev inode path"
            webEngine = line.find("libQt6WebEngineCore") != std::string_view::npos;
        else if (line.starts_with("Rss:"))
            rss = kb();
        else if (line.starts_with("Anonymous:")) {
            kinds.anonymous += kb();
            (webEngine ? kinds.webEngineFiles : kinds.otherFiles) += rss - kb();
        }
    }
    return kinds;
}

// The shell's own kind of dialog: a dimmed, centred popup with an icon, a title, a spinner
// and a fade.
const char kShell[] = R"qml(import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Miniapp
Item {
    property MiniAppOpener opener: MiniAppOpener {}
    property Popup dialog: Popup {
        parent: Overlay.overlay
        modal: true
        dim: true
        padding: 0
        background: null
        anchors.centerIn: parent
        width: 320
        height: 200
        Overlay.modal: Rectangle { color: AppColors.barrier }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
        contentItem: Rectangle {
            radius: 28
            color: AppColors.background
            clip: true
            Row {
                x: 16
                y: 16
                spacing: 8
                AppIcon { icon: "back"; size: 18 }
                Text {
                    text: "Dialog"
                    textFormat: Text.PlainText
                    color: AppColors.textPrimary
                    font: AppTextStyle.live.bodyFont(600)
                }
                AppIcon { icon: "more"; size: 20 }
            }
            Spinner { anchors.centerIn: parent }
        }
    }
}
)qml";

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
    qml.write(kShell);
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
    // As the app: one dialog shown and closed, then its trim once the first screen is up.
    MemoryTrimmer::shared().setEngine(view.engine());
    if (auto *dialog = qvariant_cast<QObject *>(view.rootObject()->property("dialog"))) {
        QMetaObject::invokeMethod(dialog, "open");
        spin(500);
        QMetaObject::invokeMethod(dialog, "close");
    }
    spin(500);
    MemoryTrimmer::shared().trimNow();
    spin(500);

    // After a close, past the opener's own trim.
    const int settleMs = MiniAppOpener::kReleaseAfterMs + 500;
    const double beforeMb = residentMb();
    const double beforeAnonMb = residentAnonMb();
    const ResidentKinds beforeKinds = residentKinds();
    const Launch first = launch(view, *opener, url);
    spin(settleMs);
    const double afterFirstMb = residentMb();
    const double afterFirstAnonMb = residentAnonMb();
    const double afterFirstChildrenMb = childrenResidentMb();
    const ResidentKinds afterKinds = residentKinds();
    QList<double> later;
    double worstAfterMb = afterFirstMb;
    Launch last;
    for (int i = 0; i < kLaterLaunches; ++i) {
        last = launch(view, *opener, url);
        later << last.tapToFrameMs;
        spin(settleMs);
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
    std::printf("what the first close left, by kind: %+.1f MB anonymous (heap, stacks, driver buffers, written "
                "library data), %+.1f MB pages of libQt6WebEngineCore's file, %+.1f MB pages of other files\n",
                afterKinds.anonymous - beforeKinds.anonymous, afterKinds.webEngineFiles - beforeKinds.webEngineFiles,
                afterKinds.otherFiles - beforeKinds.otherFiles);
    const double firstKept = afterFirstMb - beforeMb;
    const double laterKept = worstAfterMb - afterFirstMb;
    std::printf("after the first mini app closed the app is %.1f MB over before it opened (at most 20: %s); later "
                "launches keep %.1f MB over that\n",
                firstKept, firstKept <= 20 ? "yes" : "NO", laterKept);
    client.shutdown();
    return 0;
}
