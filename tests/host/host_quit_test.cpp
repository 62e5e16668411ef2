// Quitting the real program: from the keyboard, by a signal, and when TDLib does not close.
#include "main_window.h"
#include "quit_signals.h"
#include "vesk_process.h"

#include "app/app_startup.h"
#include "app/quit_deadline.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

} // namespace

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

// The quit's time limit starts at the signal itself and holds while the event loop does not
// run, as on a UI thread busy with a stream of updates; the request still reaches the loop.
TEST(HostQuit, ASignalStartsTheQuitLimitWhileTheEventLoopIsBusy)
{
    std::promise<void> left;
    std::future<void> leaving = left.get_future();
    QuitDeadline deadline(std::chrono::milliseconds(0), [&] { left.set_value(); });
    QuitDeadline::install(&deadline);
    QuitSignals signals_;
    ASSERT_TRUE(signals_.isInstalled());
    QSignalSpy quit(&signals_, &QuitSignals::quitRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(leaving.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(quit.count(), 0);
    QuitDeadline::install(nullptr);
    EXPECT_TRUE(waitUntil([&] { return quit.count() == 1; }));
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
    const QJsonObject frame
        = QJsonDocument::fromJson(prefs.getString(MainWindow::kFrameKey).value_or(QString()).toUtf8()).object();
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
