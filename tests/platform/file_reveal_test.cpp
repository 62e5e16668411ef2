/*
 * Runs the revealing of files against a D-Bus daemon started for each test, so the calls reach the
 * test's own objects and not the user's desktop. One connection plays the file manager and another
 * belongs to the FileReveal under test, whose folder opener is a lambda that records the URL. The
 * tests cover the ShowItems call, the fall back to the folder, a missing file, and a revealer
 * destroyed while its call is still unanswered.
 */
#include "platform/file_reveal.h"

#include "support/await_task.h"
#include "support/test_wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Stands in for the desktop's file manager: records every ShowItems call.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per call, so the size counts the calls and each inner list holds the URIs of one
    // call.
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown << uris;
        startupIds << startupId;
    }
};

// A file manager that takes the call and never answers it.
class SilentFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    int calls = 0;

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &, const QString &, const QDBusMessage &message)
    {
        // Without this mark Qt would answer as soon as the slot returns, and the caller would not
        // reach its timeout.
        message.setDelayedReply(true);
        ++calls;
    }
};

// A private session bus of the test's own, ended with it.
class FileRevealTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs dbus)";
        // The daemon stays in the foreground so that QProcess controls its lifetime, and prints
        // the address the tests connect to on its standard output.
        bus.start(daemon, {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The space and the # both need escaping in a file URI; a bare # would start a fragment
        // and cut the name short.
        file = dir.filePath(QStringLiteral("trip plan #1.pdf"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    void TearDown() override
    {
        // Qt keeps a named connection until it is disconnected, and connecting again under that
        // name returns the old one. Without this the next test would get a connection to a bus
        // that has ended.
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        // TearDown also runs after a skipped SetUp, when the daemon was not started.
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(5000);
        }
    }

    QDBusConnection connect(const QString &name) { return QDBusConnection::connectToBus(address, name); }

    // Puts the object on the bus as the desktop's file manager.
    bool serveFileManager(QObject *manager)
    {
        QDBusConnection managerBus = connect(QStringLiteral("file-manager"));
        // The slots are exported because they are marked Q_SCRIPTABLE. The object goes on the bus
        // before the service name is taken, so a caller that finds the name also finds the object.
        return managerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                         QDBusConnection::ExportScriptableSlots)
            && managerBus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

    // The opener keeps the pointer, so the list must outlive the returned FileReveal.
    FileReveal revealer(QList<QUrl> *folders)
    {
        return FileReveal(connect(QStringLiteral("app")), [folders](const QUrl &folder) {
            *folders << folder;
            return true;
        });
    }

    QProcess bus;
    QString address;
    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(FileRevealTest, AsksTheFileManagerToSelectTheFile)
{
    FileManagerStandIn manager;
    ASSERT_TRUE(serveFileManager(&manager));

    QList<QUrl> folders;
    FileReveal reveal = revealer(&folders);
    EXPECT_TRUE(awaitTask(reveal.reveal(file)));
    ASSERT_EQ(manager.shown.size(), 1);
    // One file URI, percent-encoded, of the absolute path.
    EXPECT_EQ(manager.shown[0], QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(manager.shown[0][0].contains(QStringLiteral("trip%20plan%20%231.pdf")));
    EXPECT_TRUE(folders.isEmpty());
}

TEST_F(FileRevealTest, WithoutAFileManagerOpensTheFolder)
{
    QList<QUrl> folders;
    FileReveal reveal = revealer(&folders);
    EXPECT_TRUE(awaitTask(reveal.reveal(file)));
    EXPECT_EQ(folders, QList<QUrl>{QUrl::fromLocalFile(dir.path())});

    // The desktop refusing the folder too is a failure.
    FileReveal refusing(connect(QStringLiteral("app")), [](const QUrl &) { return false; });
    EXPECT_FALSE(awaitTask(refusing.reveal(file)));
}

TEST_F(FileRevealTest, MissingFileIsNotRevealed)
{
    FileManagerStandIn manager;
    ASSERT_TRUE(serveFileManager(&manager));
    QList<QUrl> folders;
    FileReveal reveal = revealer(&folders);
    // An empty path must be refused in the same way as the path of a file that does not exist.
    for (const QString &path : {dir.filePath(QStringLiteral("gone.pdf")), QString()})
        EXPECT_FALSE(awaitTask(reveal.reveal(path))) << path.toStdString();
    EXPECT_TRUE(manager.shown.isEmpty());
    EXPECT_TRUE(folders.isEmpty());
}

TEST_F(FileRevealTest, RevealerDestroyedBeforeTheAnswerTouchesNothing)
{
    SilentFileManager manager;
    ASSERT_TRUE(serveFileManager(&manager));
    QList<QUrl> folders;
    auto reveal = std::make_unique<FileReveal>(connect(QStringLiteral("app")), [&folders](const QUrl &folder) {
        folders << folder;
        return true;
    });
    // A short timeout lets the unanswered call end within the test's wait.
    reveal->setTimeoutMs(200);
    std::optional<bool> result;
    // The values are passed as parameters because those are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at the first suspension.
    auto running = [](FileReveal *reveal, QString file, std::optional<bool> *result) -> QCoro::Task<> {
        *result = co_await reveal->reveal(std::move(file));
    }(reveal.get(), file, &result);
    // The revealer may be destroyed only once the call has arrived; otherwise the test would not
    // cover a call in flight.
    ASSERT_TRUE(waitUntil([&] { return manager.calls == 1; }));
    reveal.reset();
    // The call times out after the revealer is gone; the folder is not opened for it.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(folders.isEmpty());
}

#include "file_reveal_test.moc"
