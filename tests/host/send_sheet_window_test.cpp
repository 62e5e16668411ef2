// The media send sheet in the real window, drawn by the OpenGL scene graph under Xvfb:
// an image pasted into the composer opens the sheet, and its send button sends the photo.
#include "vesk_process.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The window's size and the points the clicks aim at, as the scripted tour uses them.
constexpr int kWidth = 1000;
constexpr int kHeight = 800;
const QStringList kFirstChat{"mousemove", "--window", "%1", "200", "240", "click", "1"};
const QStringList kComposer{"mousemove", "--window", "%1", "670", "715", "click", "1"};
// The sheet is 86 % of the window high and centred; its send button spans its last 64 px.
const QStringList kSheetSend{"mousemove", "--window", "%1", "500", "712", "click", "1"};

QStringList at(QStringList command, const QString &window)
{
    command[2] = window;
    return command;
}

// Holds a PNG on the display's clipboard while it runs.
class ClipboardImage {
public:
    ClipboardImage(const QString &display, const QString &path)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        m_process.setProcessEnvironment(env);
        m_process.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path});
        m_process.waitForStarted();
    }
    ~ClipboardImage()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool isHeld() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

QByteArray journalOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The display's picture, through ffmpeg's X11 grabber; null when it cannot be taken.
QImage grabDisplay(const QString &display, const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                  QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), "-i", display, "-frames:v", "1", path});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage(path);
}

// Does the step, then waits a while for its effect; again, a few times, while the window
// is still settling.
bool retried(const std::function<void()> &step, const std::function<bool()> &done, int tries)
{
    for (int i = 0; i < tries; ++i) {
        step();
        // Generous: a sanitizer build under load draws its first frames slowly.
        if (waitUntil(done, 20000))
            return true;
    }
    return false;
}

} // namespace

TEST(SendSheetWindow, PastedImageOpensTheSheetAndSendsUnderOpenGl)
{
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "needs xclip (scripts/setup.sh installs it)";
    XServer x;
    REQUIRE_X(x);
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/config/Vesk/Vesk");
    {
        SettingsPreferences prefs(preferencesPath(home.path()));
        prefs.setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
        prefs.setBool(QStringLiteral("growthFeatures.promptSeen"), true);
        ApiCredentialsConfig::save(prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    }
    const QString journal = home.filePath("requests.jsonl");
    QProcessEnvironment env = windowedEnvironment(home.path(), x);
    env.insert("VESK_FAKE_WORLD", "standard");
    env.insert("VESK_FAKE_TD_JOURNAL", journal);
    env.insert("QT_LOGGING_RULES", "vesk.auth.debug=true");
    // The threaded OpenGL scene graph, as on a desktop with a GPU: asked for, since the app
    // would take the software one over Mesa's llvmpipe.
    env.insert("QT_QUICK_BACKEND", "rhi");
    env.insert("QSG_RHI_BACKEND", "opengl");
    env.insert("QSG_RENDER_LOOP", "threaded");
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(launchVesk(vesk, env));
    auto finish = qScopeGuard([&] {
        vesk.kill();
        vesk.waitForFinished(10000);
    });
    ASSERT_TRUE(waitUntil([&] { return outputContains(vesk, output, "authorizationStateReady"); }, 60000))
        << output.toStdString();

    QProcess search;
    QProcessEnvironment searchEnv = QProcessEnvironment::systemEnvironment();
    searchEnv.insert("DISPLAY", x.display());
    search.setProcessEnvironment(searchEnv);
    search.start("xdotool", kFindWindow);
    ASSERT_TRUE(search.waitForFinished(30000));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    ASSERT_FALSE(window.isEmpty()) << output.toStdString();
    ASSERT_TRUE(x.xdotool({"windowmove", window, "0", "0", "windowsize", "--sync", window, QString::number(kWidth),
                           QString::number(kHeight)}));

    // The first chat of the list, once the list is drawn at that size.
    ASSERT_TRUE(retried([&] { x.xdotool(at(kFirstChat, window)); },
                        [&] { return journalOf(journal).contains("\"@type\":\"openChat\""); }, 4))
        << output.toStdString();

    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(QColor(0x3a, 0x7b, 0xd5));
    const QString photoPath = home.filePath("photo.png");
    ASSERT_TRUE(photo.save(photoPath));
    ClipboardImage clipboard(x.display(), photoPath);
    ASSERT_TRUE(clipboard.isHeld());
    // The sheet's dark page, left of its preview: the sheet is drawn.
    const QString picture = home.filePath("screen.png");
    auto sheetShown = [&] {
        const QImage screen = grabDisplay(x.display(), picture);
        return !screen.isNull() && screen.pixelColor(150, 200) == QColor(0x17, 0x18, 0x1c);
    };
    ASSERT_TRUE(retried(
        [&] {
            x.xdotool(at(kComposer, window));
            x.xdotool({"key", "ctrl+v"});
        },
        [&] { return vesk.state() != QProcess::Running || sheetShown(); }, 3))
        << output.toStdString();
    ASSERT_EQ(vesk.state(), QProcess::Running) << "the app ended as the sheet opened\n"
                                               << (output + vesk.readAll()).toStdString();

    ASSERT_TRUE(x.xdotool(at(kSheetSend, window)));
    EXPECT_TRUE(waitUntil(
        [&] { return vesk.state() != QProcess::Running || journalOf(journal).contains("inputMessagePhoto"); }, 60000));
    output += vesk.readAll();
    ASSERT_EQ(vesk.state(), QProcess::Running) << "the app ended with the sheet open\n" << output.toStdString();
    EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
}
