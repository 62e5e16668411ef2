#pragma once

// Runs of the real Vesk program over the scripted TDLib, each in a home of its own.
#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/qml_warning_guard.h"
#include "support/test_wait.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

inline QProcessEnvironment isolatedEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("TMPDIR", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VESK_TDJSON", fakeTdPath());
    return env;
}

// The preferences file of a run in that home.
inline QString preferencesPath(const QString &home) { return home + "/config/Vesk/Vesk/preferences.ini"; }

// API credentials in the home's preferences, so that the run starts TDLib at once.
inline void saveApiCredentials(const QString &home)
{
    SettingsPreferences prefs(preferencesPath(home));
    ApiCredentialsConfig::save(prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
}

// Reads what the process wrote so far into the buffer.
inline bool outputContains(QProcess &process, QByteArray &buffer, const char *text)
{
    buffer += process.readAll();
    return buffer.contains(text);
}

// Starts the program, its output and errors on one channel.
inline bool launchVesk(QProcess &process, const QProcessEnvironment &env)
{
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VESK_BINARY), {});
    return process.waitForStarted();
}

// Starts the program and waits until it shows its first screen.
inline bool startVesk(QProcess &process, const QProcessEnvironment &env, QByteArray &output)
{
    return launchVesk(process, env)
        && waitUntil([&] { return outputContains(process, output, "showing the terms sheet"); }, 60000);
}

// Waits for the end of the program and takes the rest of its output; the QML faults in the
// whole output fail the test.
inline bool waitForExit(QProcess &process, QByteArray &output, int limitMs = 60000)
{
    const bool finished = process.waitForFinished(limitMs);
    output += process.readAll();
    QmlFaultLog::addFromOutput(output);
    return finished;
}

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
        if (!waitUntil(
                [&] {
                    line += m_process.readAllStandardOutput();
                    return line.contains('\n');
                },
                30000))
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

inline const QStringList kFindWindow{"search", "--sync", "--onlyvisible", "--name", "^Vesk$"};

inline QProcessEnvironment windowedEnvironment(const QString &home, const XServer &x)
{
    QProcessEnvironment env = isolatedEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display());
    env.insert("QT_LOGGING_RULES", "vesk.host.window.debug=true");
    return env;
}

#define REQUIRE_X(x)                                                                                                   \
    if ((x).display().isEmpty())                                                                                       \
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";
