#include "single_instance_guard.h"

#include "support/fake_td.h"
#include "support/test_wait.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment isolatedEnvironment(const QString &home)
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

// Reads what the process wrote so far into the buffer.
bool outputContains(QProcess &process, QByteArray &buffer, const char *text)
{
    buffer += process.readAll();
    return buffer.contains(text);
}

} // namespace

TEST(SingleInstance, SecondClaimSignalsTheFirst)
{
    const QString key = QStringLiteral("vesk-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstanceGuard first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy shown(&first, &SingleInstanceGuard::activationRequested);

    SingleInstanceGuard second(key);
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
}

TEST(SingleInstance, KeyDependsOnTheProfile)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/vesk-profile-a");
    const QString a = SingleInstanceGuard::defaultKey();
    qputenv("XDG_CONFIG_HOME", "/tmp/vesk-profile-b");
    const QString b = SingleInstanceGuard::defaultKey();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("vesk-%1-").arg(getuid())));
}

// Two real starts of the program: the second shows the first's window and ends.
TEST(SingleInstance, SecondStartOfTheProgramRaisesTheFirst)
{
    QTemporaryDir home;
    const QProcessEnvironment env = isolatedEnvironment(home.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(VESK_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstOutput;
    ASSERT_TRUE(waitUntil([&] { return outputContains(first, firstOutput, "showing the terms sheet"); }, 60000))
        << firstOutput.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(VESK_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray secondOutput = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(secondOutput.contains("already running")) << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains("showing the terms sheet"));

    ASSERT_TRUE(waitUntil([&] { return outputContains(first, firstOutput, "main window brought to the front"); }, 30000))
        << firstOutput.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(30000));
}
