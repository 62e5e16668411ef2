// The session-string layer against the real TDLib library, offline.
#include "binlog_builder.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/session_string/session_string_layer.h"
#include "tdlib/td_bindings.h"
#include "tdlib/td_client.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kApiId = 12345;
constexpr qint64 kUserId = 123456789;

// Whether another process sees a write lock on the file: asked from a child, because a
// process never sees its own locks, and the child's descriptors leave ours alone.
bool lockedForOthers(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(name.constData(), O_RDONLY);
        if (fd < 0)
            _exit(2);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_GETLK, &lock) != 0)
            _exit(2);
        _exit(lock.l_type == F_UNLCK ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString exportError(const QString &path)
{
    if (td_vesk_export_session_string(QFile::encodeName(path).constData(), kApiId, 0, kUserId))
        return QStringLiteral("<exported>");
    return QString::fromUtf8(td_vesk_last_error());
}

class RealSessionString : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(binlog().section('/', 0, -2))); }

    // Slot 0's database directory.
    QString binlog() const { return dir.path() + QStringLiteral("/tdlib/td.binlog"); }

    void startClient()
    {
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        client->updates().subscribe(client.get(), {"updateAuthorizationState"}, [this](const QJsonObject &update) {
            states << update.value("authorization_state").toObject().value("@type").toString();
        });
        awaitTask(client->start());
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    QStringList states;
};

} // namespace

TEST_F(RealSessionString, TheRealLibraryHasNoSessionFunctionsSoTheLayerServes)
{
    auto bindings = TdBindings::openPath(qEnvironmentVariable("VESK_TDJSON"));
    EXPECT_TRUE(bindings->usesSessionLayer());
    EXPECT_TRUE(bindings->hasSessionExport());
}

TEST_F(RealSessionString, ImportedSessionReachesReadyAndExportsBackIdentically)
{
    const QByteArray session = binlog_test::sessionString(2, kApiId, binlog_test::madeUpKey(), kUserId);
    auto bindings = TdBindings::openPath(qEnvironmentVariable("VESK_TDJSON"));
    bindings->importSessionString(QString::fromLatin1(session), binlog());

    startClient();
    ASSERT_TRUE(waitUntil([&] { return states.contains("authorizationStateReady"); }, 30000))
        << states.join(", ").toStdString();
    const QJsonObject myId = awaitTask(client->query(QJsonObject{{"@type", "getOption"}, {"name", "my_id"}}));
    EXPECT_EQ(myId.value("@type"), "optionValueInteger");
    EXPECT_EQ(myId.value("value").toVariant().toLongLong(), kUserId);
    EXPECT_FALSE(states.contains("authorizationStateLoggingOut"));

    // Export while TDLib runs on the file keeps TDLib's lock in place.
    ASSERT_TRUE(lockedForOthers(binlog()));
    EXPECT_EQ(bindings->exportSessionString(binlog(), kApiId, kUserId), QString::fromLatin1(session));
    EXPECT_TRUE(lockedForOthers(binlog()));
    // What the layer avoids: one open and close of the file in this process drops the lock.
    {
        QFile f(binlog());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    }
    EXPECT_FALSE(lockedForOthers(binlog()));

    ASSERT_TRUE(client->shutdown());
    EXPECT_FALSE(states.contains("authorizationStateLoggingOut")) << states.join(", ").toStdString();
    // TDLib has added its own events to the file by now.
    EXPECT_GT(QFile(binlog()).size(), 460 + 128);
    EXPECT_EQ(bindings->exportSessionString(binlog(), kApiId, kUserId), QString::fromLatin1(session));
}

TEST_F(RealSessionString, BinlogOfASignedOutClientIsRefused)
{
    startClient();
    ASSERT_TRUE(waitUntil([&] { return states.contains("authorizationStateWaitPhoneNumber"); }, 30000))
        << states.join(", ").toStdString();
    ASSERT_TRUE(client->shutdown());
    // TDLib's own encrypted file opens with the derived key and holds no session.
    EXPECT_EQ(exportError(binlog()), "TDLib session is not signed in");
}
