// Quitting the real program: from the keyboard, by a signal, and when TDLib does not close.
#include "main_window.h"
#include "quit_signals.h"
#include "vesk_process.h"

#include "app/app_startup.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>

namespace {

// A private X server for the windowed runs: keys and window sizes reach the program
// through it, by xdotool.
class XServer {
public:
    XServer()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            return;
        m_process.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (!m_process.waitForStarted())
            return;
        QByteArray line;
        if (!waitUntil([&] {
                line += m_process.readAllStandardOutput();
                return line.contains('\n');
            }, 30000))
            return;
        m_display = ":" + QString::fromLatin1(line.trimmed());
    }
    ~XServer()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    const QString &display() const { return m_display; }

    // Runs xdotool on this display; true when it succeeded.
    bool xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(env);
        tool.start("xdotool", arguments);
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_display;
};

const QStringList kFindWindow{"search", "--sync", "--onlyvisible", "--name", "^Vesk$"};

QProcessEnvironment windowedEnvironment(const QString &home, const XServer &x)
{
    QProcessEnvironment env = isolatedEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display());
    env.insert("QT_LOGGING_RULES", "vesk.host.window.debug=true");
    return env;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

} // namespace

#define REQUIRE_X(x) \
    if ((x).display().isEmpty()) \
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";

// The handler only hands the signal to the event loop, which asks to quit.
TEST(HostQuit, QuitSignalsArriveOnTheEventLoop)
{
    QuitSignals signals_;
    ASSERT_TRUE(signals_.isInstalled());
    QSignalSpy quit(&signals_, &QuitSignals::quitRequested);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        quit.clear();
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_TRUE(waitUntil([&] { return quit.count() == 1; })) << signalNumber;
        EXPECT_EQ(quit.first().first().toInt(), signalNumber);
    }
}

// Ctrl+Q in the window of the real program (a QApplication) closes every TDLib client and
// ends with status 0.
TEST(HostQuit, CtrlQClosesTdLibAndExitsCleanly)
{
    XServer x;
    REQUIRE_X(x);
    QTemporaryDir home;
    saveApiCredentials(home.path());
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(startVesk(vesk, windowedEnvironment(home.path(), x), output)) << output.toStdString();

    ASSERT_TRUE(x.xdotool(kFindWindow + QStringList{"windowfocus", "key", "ctrl+q"}));
    const bool ended = waitForExit(vesk, output, 30000);
    if (!ended)
        vesk.kill();
    ASSERT_TRUE(ended) << "Ctrl+Q did not quit\n" << output.toStdString();
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("quit from the keyboard")) << output.toStdString();
    EXPECT_TRUE(output.contains("every TDLib client closed")) << output.toStdString();
}

// SIGTERM takes the quit path: TDLib closes, and a window size changed just before, whose
// save was still waiting, is kept. The config and data folders are the user's only.
TEST(HostQuit, SigtermKeepsAPendingWindowSizeAndClosesTdLib)
{
    XServer x;
    REQUIRE_X(x);
    QTemporaryDir home;
    saveApiCredentials(home.path());
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(startVesk(vesk, windowedEnvironment(home.path(), x), output)) << output.toStdString();

    ASSERT_TRUE(x.xdotool(kFindWindow + QStringList{"windowsize", "900", "650"}));
    ASSERT_TRUE(waitUntil([&] { return outputContains(vesk, output, "900x650"); }, 30000)) << output.toStdString();
    vesk.terminate();
    ASSERT_TRUE(waitForExit(vesk, output, 30000)) << output.toStdString();
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("quitting on signal SIGTERM")) << output.toStdString();
    EXPECT_TRUE(output.contains("every TDLib client closed")) << output.toStdString();

    SettingsPreferences prefs(preferencesPath(home.path()));
    const QJsonObject frame =
        QJsonDocument::fromJson(prefs.getString(MainWindow::kFrameKey).value_or(QString()).toUtf8()).object();
    EXPECT_EQ(frame.value("width").toInt(), 900) << output.toStdString();
    EXPECT_EQ(frame.value("height").toInt(), 650);

    EXPECT_EQ(modeOf(home.filePath("config/Vesk/Vesk")), 0700u);
    EXPECT_EQ(modeOf(home.filePath("data/Vesk/Vesk")), 0700u);
    EXPECT_EQ(modeOf(preferencesPath(home.path())), 0600u);
}

// SIGINT and SIGHUP quit the same way.
TEST(HostQuit, InterruptAndHangUpQuitCleanly)
{
    for (const int signalNumber : {SIGINT, SIGHUP}) {
        QTemporaryDir home;
        saveApiCredentials(home.path());
        QProcess vesk;
        QByteArray output;
        ASSERT_TRUE(startVesk(vesk, isolatedEnvironment(home.path()), output)) << output.toStdString();
        ::kill(static_cast<pid_t>(vesk.processId()), signalNumber);
        ASSERT_TRUE(waitForExit(vesk, output, 30000)) << signalNumber;
        EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit) << signalNumber;
        EXPECT_EQ(vesk.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("every TDLib client closed")) << output.toStdString();
    }
}

// TDLib that never reports closed: the program leaves after its time limit with a failure
// status and says why.
TEST(HostQuit, TdLibThatDoesNotCloseEndsWithAFailureStatus)
{
    QTemporaryDir home;
    saveApiCredentials(home.path());
    QProcessEnvironment env = isolatedEnvironment(home.path());
    env.insert("VESK_FAKE_TD_NEVER_ANSWER", "close");
    QProcess vesk;
    QByteArray output;
    ASSERT_TRUE(startVesk(vesk, env, output)) << output.toStdString();
    vesk.terminate();
    ASSERT_TRUE(waitForExit(vesk, output, 60000)) << output.toStdString();
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), AppStartup::kShutdownFailedStatus) << output.toStdString();
    EXPECT_TRUE(output.contains("TDLib did not close in time")) << output.toStdString();
    EXPECT_FALSE(output.contains("every TDLib client closed"));
}
