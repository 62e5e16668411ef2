// The app at rest in the real window: Vesk over the scripted world under Xvfb (1920 x 1080,
// the scene graph the app chooses: the software one over Mesa's llvmpipe), and the bare Qt Quick window of the same Qt started the
// same way in the same run. For each state (the chat list; a conversation with nothing
// moving; a conversation with one animated sticker in view) it measures the processor time of
// the process (from /proc, and per thread) and the frames it drew; the bare window, with a
// square of the sticker's size turning at 30 frames a second for the last state, is the
// baseline. Exits 1, loudly, when a window at rest (the first two states) keeps drawing frames.
//
//   idle_bench [--quick] [--seconds N] [--app BUILD_DIR] [--software]
//
// --quick measures a few seconds a state (the tests run it so). --app measures the Vesk of
// another build (its bin/Vesk and lib/libvesk_fake_tdjson.so), e.g. an earlier one. Exits 77
// when there is no Xvfb or xdotool, or when the window draws nothing (no OpenGL). --software
// runs both programs on the software scene graph instead, for comparison.
#include "world_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kSkip = 77;
constexpr int kStickerSide = 120;
constexpr qint64 kMe = 100001;
constexpr qint64 kPal = 100002;
// Both programs draw with the software scene graph (--software).
bool g_software = false;

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

double loadAverage() { return readFile(QStringLiteral("/proc/loadavg")).section(u' ', 0, 0).toDouble(); }

// Processor time of a process: the whole (clock ticks of /proc/<pid>/stat, counting threads
// that ended) and each thread's (nanoseconds of its schedstat), by thread name.
struct CpuSample {
    double totalSeconds = 0;
    QMap<QString, double> threadSeconds;
};

CpuSample sampleCpu(qint64 pid)
{
    CpuSample s;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QString stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // Fields after the name in parentheses: the 12th and 13th are utime and stime.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    if (fields.size() > 13)
        s.totalSeconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = readFile(tasks.filePath(tid + QStringLiteral("/comm"))).trimmed();
        const double ns = readFile(tasks.filePath(tid + QStringLiteral("/schedstat"))).section(u' ', 0, 0).toDouble();
        // Numbered workers (llvmpipe-0 ... 7) are summed under one name.
        QString group = name;
        group.replace(QRegularExpression(QStringLiteral("[-_ ]?[0-9]+$")), QStringLiteral("-*"));
        s.threadSeconds[group] += ns / 1e9;
    }
    return s;
}

// One program under the bench's X server, with its frames counted from the render loop's
// timing lines.
class Program {
public:
    Program(const QString &display, const QString &home) : m_display(display), m_home(home) {}
    ~Program() { stop(); }

    bool start(const QString &binary, const QStringList &args, const QMap<QString, QString> &extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (g_software)
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        else
            env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home);
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("qt.scenegraph.time.renderloop.debug=true;vesk.auth.debug=true"));
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { take(); });
        m_process.start(binary, args);
        return m_process.waitForStarted(10000);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    int frames() const { return m_frames; }
    bool saw(const QString &text) const { return m_log.contains(text); }
    QString tail() const { return m_log.right(3000); }

    // The program's first visible window, moved to the top left and sized to the screen.
    bool fillScreen(QSize screen)
    {
        const QString window = tool({QStringLiteral("search"), QStringLiteral("--sync"),
                                     QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid())})
                                   .section(u'\n', 0, 0)
                                   .trimmed();
        if (window.isEmpty())
            return false;
        m_window = window;
        tool({QStringLiteral("windowmove"), m_window, QStringLiteral("0"), QStringLiteral("0"),
              QStringLiteral("windowsize"), QStringLiteral("--sync"), m_window, QString::number(screen.width()),
              QString::number(screen.height())});
        tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
        return true;
    }

    void click(int x, int y)
    {
        tool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x), QString::number(y),
              QStringLiteral("click"), QStringLiteral("1")});
    }

    // Moves the pointer off the window's controls, so that no hover state is left.
    void park()
    {
        tool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QStringLiteral("960"),
              QStringLiteral("1079")});
    }

    QString tool(const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(30000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

private:
    void take()
    {
        const QString chunk = QString::fromUtf8(m_process.readAll());
        m_log += chunk;
        if (m_log.size() > 4'000'000)
            m_log = m_log.right(1'000'000);
        m_frames += int(chunk.count(QStringLiteral("frame rendered"), Qt::CaseInsensitive));
    }

    QString m_display;
    QString m_home;
    QString m_window;
    QProcess m_process;
    QString m_log;
    int m_frames = 0;
};

struct Figure {
    double seconds = 0;
    double cpuPercent = 0;
    int frames = 0;
    QMap<QString, double> threadPercent;
};

// Measures the program for the time: processor share of one core and frames drawn.
Figure measure(Program &program, int seconds)
{
    const CpuSample before = sampleCpu(program.pid());
    const int framesBefore = program.frames();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    QCoreApplication::processEvents();
    const CpuSample after = sampleCpu(program.pid());
    Figure f;
    f.seconds = double(wall.elapsed()) / 1000;
    f.cpuPercent = 100 * (after.totalSeconds - before.totalSeconds) / f.seconds;
    f.frames = program.frames() - framesBefore;
    for (auto it = after.threadSeconds.begin(); it != after.threadSeconds.end(); ++it) {
        const double share = 100 * (it.value() - before.threadSeconds.value(it.key())) / f.seconds;
        if (share >= 0.01)
            f.threadPercent.insert(it.key(), share);
    }
    return f;
}

bool waitFor(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limitMs)
            return false;
        spin(50);
    }
    return true;
}

// The account of the sticker state: one chat whose newest message is an animated sticker.
QJsonObject stickerWorld()
{
    WorldBuilder::UserSpec me;
    me.id = kMe;
    me.firstName = QStringLiteral("Alex");
    WorldBuilder b(me);
    WorldBuilder::UserSpec pal;
    pal.id = kPal;
    pal.firstName = QStringLiteral("Sam");
    pal.lastName = QStringLiteral("Sticker");
    b.addUser(pal);
    b.addPrivateChat(kPal);
    b.addTextMessages(kPal, 40, {kPal, kMe}, QStringLiteral("Before the sticker"));
    WorldBuilder::MessageSpec sticker;
    sticker.senderUserId = kPal;
    sticker.content = b.animatedStickerMessage();
    b.addMessage(kPal, sticker);
    return b.build();
}

void writePreferences(const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/config/Vesk/Vesk"));
    QDir().mkpath(home + QStringLiteral("/data"));
    QDir().mkpath(home + QStringLiteral("/cache"));
    QFile prefs(home + QStringLiteral("/config/Vesk/Vesk/preferences.ini"));
    prefs.open(QIODevice::WriteOnly);
    prefs.write("[General]\n"
                "vesk.terms.accepted.v2=bool:true\n"
                "vesk.api_credentials.enabled=bool:true\n"
                "vesk.api_credentials.api_id=string:1\n"
                "vesk.api_credentials.api_hash=string:scripted\n"
                "growthFeatures.promptSeen=bool:true\n");
}

void printFigure(const char *who, const Figure &f)
{
    std::printf("    %-5s %7.2f %% of a core  %5d frames in %.0f s\n", who, f.cpuPercent, f.frames, f.seconds);
}

void printThreads(const Figure &f)
{
    QString line;
    QList<QPair<double, QString>> sorted;
    for (auto it = f.threadPercent.begin(); it != f.threadPercent.end(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(sorted.size(), 6); ++i)
        line += QStringLiteral("%1 %2 %, ").arg(sorted.at(i).second).arg(sorted.at(i).first, 0, 'f', 2);
    std::printf("          threads: %s\n", line.isEmpty() ? "none busy" : qPrintable(line.chopped(2)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains(QStringLiteral("--quick"));
    g_software = args.contains(QStringLiteral("--software"));
    int seconds = quick ? 3 : 60;
    if (const qsizetype i = args.indexOf(QStringLiteral("--seconds")); i >= 0)
        seconds = std::max(1, args.value(i + 1).toInt());
    QString vesk = QStringLiteral(VESK_BINARY);
    QString tdjson = QStringLiteral(VESK_FAKE_TDJSON);
    // Libraries of another build name this build's folder in their search paths: its own come first.
    QString libraryPath;
    if (const qsizetype i = args.indexOf(QStringLiteral("--app")); i >= 0) {
        vesk = args.value(i + 1) + QStringLiteral("/bin/Vesk");
        tdjson = args.value(i + 1) + QStringLiteral("/lib/libvesk_fake_tdjson.so");
        libraryPath = args.value(i + 1) + QStringLiteral("/lib");
    }
    const QString bare = QStringLiteral(VESK_BARE_WINDOW);
    // A window at rest may draw a frame now and then (a clock's minute): beyond this it is drawing.
    const int allowance = 2 + seconds / 30;
    // The cursor blinks for a while after the chat opens; it must have stopped.
    const int settleConversationMs = quick ? 11000 : 12000;

    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::printf("idle-bench: skipped: needs Xvfb and xdotool (scripts/setup.sh installs them)\n");
        return kSkip;
    }
    QTemporaryDir work;
    QProcess xvfb;
    const QSize screen(1920, 1080);
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24")});
    QByteArray displayLine;
    if (!xvfb.waitForStarted(10000)
        || !waitFor(
            [&] {
                displayLine += xvfb.readAllStandardOutput();
                return displayLine.contains('\n');
            },
            20000)) {
        std::printf("idle-bench: skipped: Xvfb did not start\n");
        return kSkip;
    }
    const QString display = u':' + QString::fromLatin1(displayLine.trimmed());
    const auto finish = [&](int status) {
        xvfb.terminate();
        xvfb.waitForFinished(10000);
        return status;
    };

    const QString worldPath = work.filePath(QStringLiteral("sticker-world.json"));
    {
        QFile f(worldPath);
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(stickerWorld()).toJson(QJsonDocument::Compact));
    }

    std::printf("idle, %d s a state, Xvfb %dx%d, %s scene graph; load %.2f at the start\n", seconds, screen.width(),
                screen.height(), g_software ? "software" : "OpenGL", loadAverage());
    std::fflush(stdout);

    // The bare window, still.
    Figure bareStill;
    {
        Program p(display, work.filePath(QStringLiteral("bare")));
        if (!p.start(bare, {}, {}) || !p.fillScreen(screen)) {
            std::printf("idle-bench: skipped: the bare window did not show\n");
            return finish(kSkip);
        }
        if (!waitFor([&] { return p.frames() > 0; }, 20000)) {
            std::printf("idle-bench: skipped: the bare window drew no frame (no OpenGL under Xvfb?)\n%s\n",
                        qPrintable(p.tail()));
            return finish(kSkip);
        }
        spin(2000);
        bareStill = measure(p, seconds);
    }

    // Vesk over the standard world: the chat list, then the first chat under the sponsored row.
    Figure list, conversation;
    bool opened = false;
    // Vesk chose the software scene graph itself (its OpenGL draws on the processor).
    bool veskSoftware = false;
    {
        const QString home = work.filePath(QStringLiteral("vesk"));
        writePreferences(home);
        const QString journal = home + QStringLiteral("/requests.jsonl");
        Program p(display, home);
        if (!p.start(vesk, {},
                     {{QStringLiteral("VESK_TDJSON"), tdjson},
                      {QStringLiteral("LD_LIBRARY_PATH"), libraryPath},
                      {QStringLiteral("VESK_FAKE_WORLD"), QStringLiteral("standard")},
                      {QStringLiteral("VESK_FAKE_TD_JOURNAL"), journal}})
            || !waitFor([&] { return p.saw(QStringLiteral("authorizationStateReady")) || !p.running(); }, 60000)
            || !p.fillScreen(screen)) {
            std::printf("idle-bench: FAILED: Vesk did not sign in to the scripted world\n%s\n", qPrintable(p.tail()));
            return finish(1);
        }
        veskSoftware = p.saw(QStringLiteral("(software scene graph)"));
        p.park();
        spin(quick ? 3000 : 5000);
        list = measure(p, seconds);
        p.click(200, 240);
        opened = waitFor([&] { return readFile(journal).contains(QStringLiteral("\"@type\":\"openChat\"")); }, 10000);
        p.park();
        spin(settleConversationMs);
        conversation = measure(p, seconds);
    }

    // The bare window with its turning square.
    Figure bareAnimated;
    {
        Program p(display, work.filePath(QStringLiteral("bare-animated")));
        p.start(bare, {QStringLiteral("--animated"), QString::number(kStickerSide)}, {});
        p.fillScreen(screen);
        spin(2000);
        bareAnimated = measure(p, seconds);
    }

    // Vesk over the sticker world, its one chat open.
    Figure sticker;
    bool stickerOpened = false;
    {
        const QString home = work.filePath(QStringLiteral("vesk-sticker"));
        writePreferences(home);
        const QString journal = home + QStringLiteral("/requests.jsonl");
        Program p(display, home);
        p.start(vesk, {},
                {{QStringLiteral("VESK_TDJSON"), tdjson},
                 {QStringLiteral("LD_LIBRARY_PATH"), libraryPath},
                 {QStringLiteral("VESK_FAKE_WORLD"), worldPath},
                 {QStringLiteral("VESK_FAKE_TD_JOURNAL"), journal}});
        if (waitFor([&] { return p.saw(QStringLiteral("authorizationStateReady")) || !p.running(); }, 60000)
            && p.fillScreen(screen)) {
            spin(2000);
            // The first row of a list without a sponsored row.
            for (const int y : {175, 240}) {
                p.click(200, y);
                stickerOpened = waitFor(
                    [&] { return readFile(journal).contains(QStringLiteral("\"@type\":\"openChat\"")); }, 3000);
                if (stickerOpened)
                    break;
            }
            p.park();
            // The composer's cursor has stopped blinking; the sticker plays.
            spin(settleConversationMs);
            sticker = measure(p, seconds);
        }
    }

    std::printf("load %.2f at the end\n", loadAverage());
    std::printf("vesk drew with the %s scene graph%s\n\n", g_software || veskSoftware ? "software" : "OpenGL",
                !g_software && veskSoftware ? " (its own choice)" : "");
    std::printf("  chat list shown (goal: at most 0.5 %% of a core)\n");
    printFigure("vesk", list);
    printThreads(list);
    printFigure("bare", bareStill);
    std::printf("  a conversation open, nothing moving%s (goal: at most 0.5 %%)\n",
                opened ? "" : " (THE CHAT DID NOT OPEN)");
    printFigure("vesk", conversation);
    printThreads(conversation);
    printFigure("bare", bareStill);
    std::printf("  a conversation with one animated sticker in view%s (goal: at most 15 %% and 1.5x the bare "
                "window's turning %dx%d square)\n",
                stickerOpened ? "" : " (THE CHAT DID NOT OPEN)", kStickerSide, kStickerSide);
    printFigure("vesk", sticker);
    printThreads(sticker);
    printFigure("bare", bareAnimated);
    if (bareAnimated.cpuPercent > 0)
        std::printf("    ratio %.2fx the bare window's animated item\n", sticker.cpuPercent / bareAnimated.cpuPercent);

    int status = 0;
    for (const auto &[name, figure] :
         {std::pair<const char *, const Figure *>{"the chat list", &list}, {"the open conversation", &conversation}}) {
        if (figure->frames > allowance) {
            std::printf("\nidle-bench: FAILED: the window at rest kept drawing: %d frames in %.0f s with %s shown "
                        "(at most %d allowed)\n",
                        figure->frames, figure->seconds, name, allowance);
            status = 1;
        }
    }
    if (!opened || !stickerOpened) {
        std::printf("\nidle-bench: FAILED: a chat did not open from the list\n");
        status = 1;
    }
    std::fflush(stdout);
    return finish(status);
}
