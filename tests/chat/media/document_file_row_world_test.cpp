// A file row against the scripted world: the download goes through TDLib's requests and
// updates, and the reveal reaches a file manager on a private session bus.
#include "chat/media/document_file_row_state.h"

#include "platform/file_reveal.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "tdlib/td_image_loader.h"
#include "world_builder.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Plays the desktop's file manager on the private bus. The class info sets the interface name
// under which the slot is exported, and the slot's two parameters must match the string list and
// string that callers of ShowItems send.
class RecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};

// Builds the chain the row depends on, from client to file centre to downloads, where each holds
// on to the one before. The bus is left to startBus(), as only the reveal needs it.
class DocumentFileRowWorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QJsonObject world = standardWorld();
        // Takes the id from the world data instead of fixing a number here. It stays 0 when no
        // source ends in document.pdf, and the assertion below then stops the setup.
        for (const QJsonValue &entry : world.value("files").toArray()) {
            if (entry["source"].toString().endsWith("document.pdf"))
                documentFileId = entry["file"]["id"].toInteger();
        }
        ASSERT_NE(documentFileId, 0) << "the world has no document";
        fake.world().load(world);
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // Waits for an update to arrive from the scripted world, so the tests begin with a client
        // that is already receiving.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        center = std::make_unique<TdFileCenter>(*client);
        downloads = std::make_unique<TdFileDownloads>(*center);
    }
    void TearDown() override
    {
        // A reveal still waiting for the file manager ends before the bus and the revealer go.
        EXPECT_TRUE(waitUntil([&] { return pendingReveals == 0; }));
        // Taken down in reverse order of creation, the users before what they use. The client is
        // null if SetUp stopped early, hence the check.
        downloads.reset();
        center.reset();
        if (client)
            client->shutdown();
        // Qt keeps bus connections by name for the whole process, so they are dropped here and the
        // next test can connect to its own bus under the same names.
        QDBusConnection::disconnectFromBus(QStringLiteral("row-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("row-app"));
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(5000);
        }
    }

    // A private bus with a file manager on it; false when dbus-daemon is missing.
    bool startBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return false;
        // The daemon prints its address on standard output, where it is read below. Without
        // --nofork it could detach, and terminate() in TearDown would no longer reach it.
        bus.start(daemon, {"--session", "--nofork", "--print-address"});
        // A daemon that fails to start or prints nothing within 10 seconds also counts as no bus.
        if (!bus.waitForStarted() || !bus.waitForReadyRead(10000))
            return false;
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        // Manager and app get separate connections, so the call really crosses the bus. The object
        // is registered before the service name, so whoever finds the name also finds the object.
        QDBusConnection managerBus = QDBusConnection::connectToBus(address, QStringLiteral("row-manager"));
        managerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                  QDBusConnection::ExportScriptableSlots);
        managerBus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
        // The callback always returns false, so a reveal cannot succeed by way of it.
        reveal = std::make_unique<FileReveal>(QDBusConnection::connectToBus(address, QStringLiteral("row-app")),
                                              [](const QUrl &) { return false; });
        return true;
    }

    std::unique_ptr<DocumentFileRowState> row()
    {
        auto state = std::make_unique<DocumentFileRowState>(
            *downloads, [this](QString path) { return counted(std::move(path)); }, [](const QUrl &) { return false; });
        state->setDocument(documentFileId, QStringLiteral("trip-plan.pdf"), 2048, false);
        return state;
    }

    // Counts reveals in progress so that TearDown can wait for them: the coroutine touches the
    // fixture again after the await. Needs startBus() to have set reveal first.
    QCoro::Task<bool> counted(QString path)
    {
        ++pendingReveals;
        const bool shown = co_await reveal->reveal(std::move(path));
        --pendingReveals;
        co_return shown;
    }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    std::unique_ptr<TdFileCenter> center;
    std::unique_ptr<TdFileDownloads> downloads;
    qint64 documentFileId = 0;
    QProcess bus;
    RecordingFileManager manager;
    std::unique_ptr<FileReveal> reveal;
    int pendingReveals = 0;
};

} // namespace

TEST_F(DocumentFileRowWorldTest, DownloadsThroughTdlibAndRevealsOverDBus)
{
    if (!startBus())
        GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs dbus)";
    auto state = row();
    auto other = row();
    // Collects the byte count at each change. Seen values of 0, 1024 and 2048 would give two above
    // zero, enough for the check below.
    QList<qint64> seen;
    QObject::connect(state.get(), &DocumentFileRowState::changed, state.get(),
                     [&] { seen << state->downloadedBytes(); });
    state->tapRow();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Downloading);
    ASSERT_TRUE(waitUntil([&] { return state->phase() == DocumentFileRowState::Done; }));
    EXPECT_TRUE(QFileInfo(state->localPath()).isFile());
    EXPECT_TRUE(state->isDownloaded());
    // The world's progress went through the row, and the other row of the file followed.
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](qint64 n) { return n > 0; }), 1);
    ASSERT_TRUE(waitUntil([&] { return other->phase() == DocumentFileRowState::Done; }));
    const QList<FakeTdRequest> requests = fake.requestsOf("downloadFile");
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].request["file_id"].toInteger(), documentFileId);

    state->tapRow();
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    // The file manager receives a percent-encoded file URI, not a plain path.
    EXPECT_EQ(manager.shown[0], QStringList{QUrl::fromLocalFile(state->localPath()).toString(QUrl::FullyEncoded)});
}

TEST_F(DocumentFileRowWorldTest, CancelSendsCancelDownloadFile)
{
    fake.answer("cancelDownloadFile", QJsonObject{{"@type", "ok"}});
    // Left unanswered, the download cannot finish before the cancel.
    fake.neverAnswer("downloadFile");
    auto state = row();
    state->tapRow();
    // The request must have gone out first, or the cancel would not be tested against a running
    // download.
    ASSERT_TRUE(waitUntil([&] { return !fake.requestsOf("downloadFile").isEmpty(); }));
    state->tapGlyph();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    ASSERT_TRUE(waitUntil([&] { return !fake.requestsOf("cancelDownloadFile").isEmpty(); }));
    const QJsonObject cancel = fake.requestsOf("cancelDownloadFile")[0].request;
    EXPECT_EQ(cancel["file_id"].toInteger(), documentFileId);
    // With true, TDLib would cancel only a download that has not started yet.
    EXPECT_EQ(cancel["only_if_pending"], false);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
}

#include "document_file_row_world_test.moc"
