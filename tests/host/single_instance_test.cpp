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

// What a later start hands over arrives whole; anything else is not a request.
TEST(SingleInstance, LaterStartHandsOverItsLinksAndToken)
{
    QTemporaryDir dir;
    const QString key = dir.path() + "/instance.socket";
    SingleInstanceGuard first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy requested(&first, &SingleInstanceGuard::requested);

    const SingleInstanceGuard::Request request{
        {"tg://resolve?domain=x", "https://t.me/joinchat/AbC"}, "token-1", "startup-2"};
    SingleInstanceGuard second(key);
    EXPECT_FALSE(second.claim(request));
    ASSERT_TRUE(waitUntil([&] { return requested.count() == 1; }));
    EXPECT_EQ(requested.at(0).at(0).value<SingleInstanceGuard::Request>(), request);
}

TEST(SingleInstance, RequestsAreDecodedStrictly)
{
    using Request = SingleInstanceGuard::Request;
    EXPECT_EQ(SingleInstanceGuard::decode("show\n"), Request{});
    EXPECT_EQ(SingleInstanceGuard::decode(SingleInstanceGuard::encode({{"vesk://theme?d=e30"}, {}, {}})),
              (Request{{"vesk://theme?d=e30"}, {}, {}}));
    for (const QByteArray &bad : {QByteArray("open"), QByteArray("{\"links\":[\"tg://x\"]}"), QByteArray("[true]"),
                                  QByteArray("{\"show\":\"yes\"}")})
        EXPECT_FALSE(SingleInstanceGuard::decode(bad)) << bad.toStdString();
    // Links and tokens past their limits are left out, the rest kept.
    const QString huge(70 * 1024, u'a');
    const std::optional<Request> trimmed
        = SingleInstanceGuard::decode(SingleInstanceGuard::encode({{huge, "tg://ok"}, QString(2000, u't'), "id"}));
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->links, QStringList{"tg://ok"});
    EXPECT_TRUE(trimmed->activationToken.isEmpty());
    EXPECT_EQ(trimmed->startupId, "id");
}

// A connection that sends more than a request may hold without ending it is dropped, and
// the program keeps serving later starts.
TEST(SingleInstance, OversizedRequestIsDropped)
{
    QTemporaryDir dir;
    const QString key = dir.path() + "/instance.socket";
    SingleInstanceGuard first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy requested(&first, &SingleInstanceGuard::requested);

    QLocalSocket flood;
    flood.connectToServer(key);
    ASSERT_TRUE(flood.waitForConnected(5000));
    flood.write(QByteArray(SingleInstanceGuard::kMaxRequestBytes + 4096, 'x'));
    ASSERT_TRUE(waitUntil([&] {
        flood.flush();
        return flood.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(requested.count(), 0);

    SingleInstanceGuard later(key);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(waitUntil([&] { return requested.count() == 1; }));
}

// The program's own arguments: --help and --version answer without a display and end, an
// unknown option (told from Qt's own once the platform is up) is an error.
TEST(SingleInstance, HelpVersionAndBadOptionsEndAtOnce)
{
    QTemporaryDir home;
    QProcessEnvironment env = isolatedEnvironment(home.path());
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QProcessEnvironment offscreen = env;
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");
    struct Case {
        QStringList arguments;
        int exitCode;
        const char *output;
        const QProcessEnvironment &env;
    };
    for (const Case &c : {Case{{"--help"}, 0, "[link...]", env}, Case{{"-h"}, 0, "--version", env},
                          Case{{"--version"}, 0, "Vesk " VESK_VERSION_NAME, env},
                          Case{{"--no-such"}, 2, "Unknown option 'no-such'", offscreen}}) {
        QProcess vesk;
        vesk.setProcessEnvironment(c.env);
        vesk.setProcessChannelMode(QProcess::MergedChannels);
        vesk.start(QStringLiteral(VESK_BINARY), c.arguments);
        ASSERT_TRUE(vesk.waitForFinished(30000)) << c.arguments.join(' ').toStdString();
        const QByteArray output = vesk.readAll();
        EXPECT_EQ(vesk.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString() << output.toStdString();
        EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
    }
}

// A link on the command line opens once the program has signed in; a second start's link
// opens in the running program through its link handler, which comes to the front; the
// second ends.
TEST(SingleInstance, SecondStartHandsItsLinkToTheRunningProgram)
{
    QTemporaryDir home;
    saveApiCredentials(home.path());
    {
        SettingsPreferences prefs(preferencesPath(home.path()));
        prefs.setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
        prefs.setBool(QStringLiteral("growthFeatures.promptSeen"), true);
    }
    const QString journal = home.path() + QStringLiteral("/requests.jsonl");
    QProcessEnvironment env = isolatedEnvironment(home.path());
    env.insert(QStringLiteral("VESK_FAKE_WORLD"), QStringLiteral("standard"));
    env.insert(QStringLiteral("VESK_FAKE_TD_JOURNAL"), journal);
    const auto journalHas = [&](const char *text) {
        QFile file(journal);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    };
    QProcess first;
    QByteArray firstOutput;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    // As the desktop entry starts it: the link after "--".
    first.start(QStringLiteral(VESK_BINARY), {"--", "https://t.me/quiz_bot"});
    ASSERT_TRUE(waitUntil(
        [&] {
            firstOutput += first.readAll();
            return journalHas("\"@type\":\"loadChats\"") && journalHas("\"username\":\"quiz_bot\"");
        },
        60000))
        << firstOutput.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(VESK_BINARY), {"tg://resolve?domain=helper_bot"});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray secondOutput = second.readAll();
    EXPECT_EQ(second.exitCode(), 0) << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains("already running")) << secondOutput.toStdString();

    EXPECT_TRUE(waitUntil(
        [&] {
            firstOutput += first.readAll();
            return journalHas("\"username\":\"helper_bot\"");
        },
        30000))
        << firstOutput.toStdString();
    EXPECT_TRUE(journalHas("\"link\":\"tg://resolve?domain=helper_bot\""));
    EXPECT_TRUE(waitUntil([&] { return outputContains(first, firstOutput, "main window brought to the front"); }))
        << firstOutput.toStdString();
    first.terminate();
    EXPECT_TRUE(waitForExit(first, firstOutput)) << firstOutput.toStdString();
}

// On X11 a later start's startup id goes to the running program's window, so that the
// desktop lets it take the focus.
TEST(SingleInstance, SecondStartHandsItsStartupIdToTheWindow)
{
    XServer x;
    REQUIRE_X(x);
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "needs xprop (scripts/setup.sh installs it)";
    QTemporaryDir home;
    const QProcessEnvironment env = windowedEnvironment(home.path(), x);
    QProcess first;
    QByteArray firstOutput;
    ASSERT_TRUE(startVesk(first, env, firstOutput)) << firstOutput.toStdString();
    const auto run = [&env](const QString &program, const QStringList &arguments) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        tool.waitForFinished(30000);
        return tool.readAllStandardOutput();
    };
    const QString window = QString::fromLatin1(run("xdotool", kFindWindow).split('\n').first().trimmed());
    ASSERT_FALSE(window.isEmpty());

    QProcessEnvironment secondEnv = env;
    secondEnv.insert("DESKTOP_STARTUP_ID", "vesk-test-start_TIME4242");
    QProcess second;
    second.setProcessEnvironment(secondEnv);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(VESK_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

    QByteArray shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = run("xprop", {"-id", window, "_NET_STARTUP_ID"});
        return shown.contains("\"vesk-test-start_TIME4242\"");
    })) << shown.toStdString();
    first.terminate();
    EXPECT_TRUE(waitForExit(first, firstOutput)) << firstOutput.toStdString();
}
