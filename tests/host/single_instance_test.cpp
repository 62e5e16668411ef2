#include "single_instance_guard.h"
#include "vesk_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable while it lives.
class EnvOverride {
public:
    EnvOverride(const char *name, const QByteArray &value)
        : m_name(name),
          m_saved(qgetenv(name)),
          m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvOverride()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_had;
};

void setMode(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

} // namespace

TEST(SingleInstance, SecondClaimSignalsTheFirst)
{
    QTemporaryDir dir;
    const QString key = dir.filePath("instance.socket");
    SingleInstanceGuard first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy shown(&first, &SingleInstanceGuard::activationRequested);

    SingleInstanceGuard second(key);
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
}

// The socket lives in the user's private runtime folder; an open or missing one is replaced
// by a private folder of the user's own.
TEST(SingleInstance, SocketLivesInAPrivateFolder)
{
    QTemporaryDir home;
    EnvOverride tmp("TMPDIR", home.path().toUtf8());
    EnvOverride cache("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    const QString runtime = home.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));

    struct Case {
        const char *name;
        mode_t mode; // 0: the folder is missing
        bool used;
    };
    const Case cases[] = {
        {"private", 0700, true},
        {"readable by others", 0755, false},
        {"writable by everyone", 0777, false},
        {"group may enter", 0710, false},
        {"missing", 0, false},
    };
    for (const Case &c : cases) {
        QString folder = runtime;
        if (c.mode)
            setMode(runtime, c.mode);
        else
            folder = home.filePath("no-such-folder");
        EnvOverride env("XDG_RUNTIME_DIR", folder.toUtf8());
        const QString key = SingleInstanceGuard::defaultKey();
        const QString chosen = QFileInfo(key).path();
        EXPECT_EQ(chosen == folder, c.used) << c.name << " " << key.toStdString();
        EXPECT_TRUE(SingleInstanceGuard::isPrivateFolder(chosen, ::getuid())) << c.name;
        EXPECT_TRUE(QFileInfo(key).fileName().startsWith("vesk-")) << c.name;
    }

    // A fallback folder made first by someone else (here: left open) is not used either.
    setMode(runtime, 0755);
    EnvOverride env("XDG_RUNTIME_DIR", runtime.toUtf8());
    const QString fallback = home.filePath(QStringLiteral("vesk-%1").arg(::getuid()));
    setMode(fallback, 0777);
    const QString chosen = QFileInfo(SingleInstanceGuard::defaultKey()).path();
    EXPECT_NE(chosen, fallback);
    EXPECT_TRUE(chosen.startsWith(home.filePath("cache"))) << chosen.toStdString();
    EXPECT_TRUE(SingleInstanceGuard::isPrivateFolder(chosen, ::getuid()));
}

TEST(SingleInstance, KeyDependsOnTheProfile)
{
    QTemporaryDir runtime;
    EnvOverride env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QString a, b;
    {
        EnvOverride config("XDG_CONFIG_HOME", "/tmp/vesk-profile-a");
        a = SingleInstanceGuard::defaultKey();
    }
    {
        EnvOverride config("XDG_CONFIG_HOME", "/tmp/vesk-profile-b");
        b = SingleInstanceGuard::defaultKey();
    }
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(runtime.path() + "/vesk-"));
}

// A socket held by another user's program (here: a guard that trusts only another user id
// sees this process's listener as foreign) is neither asked to show nor a reason to end:
// the start takes the socket over and runs. Requests of another user are refused too.
TEST(SingleInstance, SocketOfAnotherUserIsTakenOver)
{
    QTemporaryDir dir;
    const QString key = dir.filePath("instance.socket");
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(key));

    const uid_t otherUser = ::getuid() + 1;
    SingleInstanceGuard guard(key, otherUser);
    EXPECT_TRUE(guard.claim());
    QCoreApplication::processEvents();
    if (QLocalSocket *asked = squatter.nextPendingConnection()) {
        EXPECT_FALSE(asked->waitForReadyRead(200) && asked->readAll().contains("show"));
    }

    // The guard now listens on the name; this user's request is foreign to it.
    QSignalSpy shown(&guard, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard later(key);
    later.claim();
    // The refusal happens when the connection is taken, within a few turns of the loop.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(shown.count(), 0);
}

// Two real starts of the program: the second shows the first's window and ends.
TEST(SingleInstance, SecondStartOfTheProgramRaisesTheFirst)
{
    QTemporaryDir home;
    const QProcessEnvironment env = isolatedEnvironment(home.path());

    QProcess first;
    QByteArray firstOutput;
    ASSERT_TRUE(startVesk(first, env, firstOutput)) << firstOutput.toStdString();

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

    ASSERT_TRUE(
        waitUntil([&] { return outputContains(first, firstOutput, "main window brought to the front"); }, 30000))
        << firstOutput.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    EXPECT_TRUE(waitForExit(first, firstOutput)) << firstOutput.toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << firstOutput.toStdString();
}

// Sockets that anyone could have made first, in the shared temporary folder (where the
// program's socket used to be) and in an open runtime folder, under the names the program
// would use there, do not make it end without a window.
TEST(SingleInstance, SquattersDoNotStopTheProgram)
{
    QTemporaryDir home;
    QProcessEnvironment env = isolatedEnvironment(home.path());
    const QString open = home.filePath("open-runtime");
    ASSERT_TRUE(QDir().mkpath(open));
    setMode(open, 0700);
    env.insert("XDG_RUNTIME_DIR", open);

    // The name the program would take in that folder, were it private.
    QString name;
    {
        EnvOverride runtime("XDG_RUNTIME_DIR", open.toUtf8());
        EnvOverride config("XDG_CONFIG_HOME", env.value("XDG_CONFIG_HOME").toUtf8());
        const QString savedOrg = QCoreApplication::organizationName(), savedApp = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName("Vesk");
        QCoreApplication::setApplicationName("Vesk");
        name = SingleInstanceGuard::defaultKey();
        QCoreApplication::setOrganizationName(savedOrg);
        QCoreApplication::setApplicationName(savedApp);
    }
    ASSERT_TRUE(name.startsWith(open + "/vesk-")) << name.toStdString();
    setMode(open, 0777);
    const QString profile = QFileInfo(name).completeBaseName().mid(5);
    QLocalServer inRuntime, inTemp;
    ASSERT_TRUE(inRuntime.listen(name));
    ASSERT_TRUE(inTemp.listen(home.filePath(QStringLiteral("vesk-%1-%2").arg(::getuid()).arg(profile))));

    QProcess vesk;
    QByteArray output;
    EXPECT_TRUE(startVesk(vesk, env, output)) << output.toStdString();
    EXPECT_TRUE(output.contains("not a private folder")) << output.toStdString();
    EXPECT_FALSE(inRuntime.hasPendingConnections());
    EXPECT_FALSE(inTemp.hasPendingConnections());
    vesk.terminate();
    EXPECT_TRUE(waitForExit(vesk, output));
}
