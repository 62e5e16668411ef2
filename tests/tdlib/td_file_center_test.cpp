#include "td_client_fixture.h"

#include "tdlib/td_image_loader.h"

#include <QSignalSpy>

namespace {

QJsonObject file(qint64 id, bool active, bool completed, const QString &path = {}, qint64 downloaded = 0)
{
    return {{"@type", "file"},
            {"id", id},
            {"size", 1000},
            {"expected_size", 1000},
            {"local",
             QJsonObject{{"@type", "localFile"},
                         {"path", path},
                         {"is_downloading_active", active},
                         {"is_downloading_completed", completed},
                         {"downloaded_size", downloaded},
                         {"downloaded_prefix_size", downloaded}}}};
}

QJsonObject updateFile(const QJsonObject &f) { return {{"@type", "updateFile"}, {"file", f}}; }

// Starts a path call and keeps its result.
struct PathCall {
    std::optional<std::optional<QString>> result;
    QCoro::Task<> runner;
};

QCoro::Task<> collect(TdFileCenter &center, qint64 id, PathCall *call) { call->result = co_await center.path(id); }

class FileCenterTest : public TdClientTest {
protected:
    void SetUp() override
    {
        TdClientTest::SetUp();
        started();
        center = std::make_unique<TdFileCenter>(*client);
        ASSERT_TRUE(waitUntil([&] { return !fake.requestsOf("setTdlibParameters").isEmpty(); }));
    }

    std::unique_ptr<PathCall> startPath(qint64 id)
    {
        auto call = std::make_unique<PathCall>();
        call->runner = collect(*center, id, call.get());
        return call;
    }

    qsizetype downloads() const { return fake.requestsOf("downloadFile").size(); }

    std::unique_ptr<TdFileCenter> center;
};

} // namespace

TEST(TdFileProgressTest, SizesAndFractions)
{
    auto local = [](bool active, bool completed, int downloaded, int prefix) {
        return QJsonObject{{"is_downloading_active", active},
                           {"is_downloading_completed", completed},
                           {"downloaded_size", downloaded},
                           {"downloaded_prefix_size", prefix}};
    };
    const TdFileProgress p
        = TdFileProgress::fromFile({{"expected_size", 0}, {"size", 1000}, {"local", local(true, false, 100, 300)}});
    EXPECT_EQ(p.totalSize, 1000);
    EXPECT_EQ(p.downloadedSize, 300);
    EXPECT_EQ(p.downloadedPrefixSize, 300);
    EXPECT_TRUE(p.isDownloadingActive);
    EXPECT_DOUBLE_EQ(*p.fraction(), 0.3);

    const TdFileProgress done = TdFileProgress::fromFile({{"local", local(false, true, 5, 5)}});
    EXPECT_EQ(done.totalSize, 0);
    EXPECT_EQ(done.fraction(), 1.0);
    EXPECT_EQ(done.prefixFraction(), 1.0);

    const TdFileProgress unknown = TdFileProgress::fromFile({{"local", local(true, false, 5, 0)}});
    EXPECT_EQ(unknown.fraction(), std::nullopt);
    const TdFileProgress nothingYet = TdFileProgress::fromFile({{"size", 10}, {"local", local(true, false, 0, 0)}});
    EXPECT_EQ(nothingYet.fraction(), std::nullopt);
    const TdFileProgress over = TdFileProgress::fromFile({{"expected_size", 10}, {"local", local(true, false, 50, 2)}});
    EXPECT_EQ(over.fraction(), 1.0);
    EXPECT_DOUBLE_EQ(*over.prefixFraction(), 0.2);
    EXPECT_EQ(TdFileProgress::fromFile({}), TdFileProgress{});
}

TEST_F(FileCenterTest, DownloadedFileAnswersAtOnceThenFromMemory)
{
    fake.answer("downloadFile", file(17, false, true, "/files/17.jpg"));
    EXPECT_EQ(awaitTask(center->path(17)), QString("/files/17.jpg"));
    EXPECT_EQ(awaitTask(center->path(17)), QString("/files/17.jpg"));
    EXPECT_EQ(center->cachedPath(17), QString("/files/17.jpg"));
    EXPECT_EQ(center->cachedPath(0), std::nullopt);
    ASSERT_EQ(downloads(), 1);
    const QJsonObject sent = fake.requestsOf("downloadFile")[0].request;
    EXPECT_EQ(sent.value("file_id").toInt(), 17);
    EXPECT_EQ(sent.value("priority").toInt(), 16);
    EXPECT_EQ(sent.value("offset").toInt(-1), 0);
    EXPECT_EQ(sent.value("limit").toInt(-1), 0);
    EXPECT_FALSE(sent.value("synchronous").toBool(true));
}

TEST_F(FileCenterTest, ConcurrentCallsShareOneDownload)
{
    fake.answer("downloadFile", file(17, true, false));
    auto a = startPath(17);
    auto b = startPath(17);
    auto c = startPath(17);
    ASSERT_TRUE(waitUntil([&] { return downloads() == 1; }));
    QCoreApplication::processEvents();
    fake.push(client->activeClientId(), updateFile(file(17, false, true, "/files/17.jpg")));
    ASSERT_TRUE(waitUntil([&] { return a->result && b->result && c->result; }));
    for (const auto *call : {a.get(), b.get(), c.get()})
        EXPECT_EQ(*call->result, QString("/files/17.jpg"));
    EXPECT_EQ(downloads(), 1);
}

TEST_F(FileCenterTest, StoppedOrCancelledDownloadsReleaseWaitersWithNothing)
{
    fake.answer("downloadFile", file(17, true, false));
    std::unique_ptr<TdFileProgressListener> seen(center->progress(17));
    QSignalSpy answered(seen.get(), &TdFileProgressListener::progressed);
    auto a = startPath(17);
    auto b = startPath(17);
    // The download is known to be active before TDLib reports it stopped.
    ASSERT_TRUE(waitUntil([&] { return answered.count() == 1; }));
    fake.push(client->activeClientId(), updateFile(file(17, false, false)));
    ASSERT_TRUE(waitUntil([&] { return a->result && b->result; }));
    EXPECT_EQ(*a->result, std::nullopt);
    EXPECT_EQ(*b->result, std::nullopt);

    // A later call asks again; cancelling releases it and tells listeners once.
    fake.answer("downloadFile", file(18, true, false, {}, 10));
    fake.answer("getFile", file(18, true, false, {}, 10));
    std::unique_ptr<TdFileProgressListener> listener(center->progress(18));
    QSignalSpy values(listener.get(), &TdFileProgressListener::progressed);
    auto later = startPath(18);
    // The current state, and the download's answer.
    ASSERT_TRUE(waitUntil([&] { return values.count() == 2; }));
    center->cancelDownload(18);
    ASSERT_TRUE(waitUntil([&] { return later->result.has_value(); }));
    EXPECT_EQ(*later->result, std::nullopt);
    ASSERT_EQ(values.count(), 3);
    EXPECT_EQ(values.at(2).at(0).value<TdFileProgress>(), TdFileProgress{});
    ASSERT_EQ(fake.requestsOf("cancelDownloadFile").size(), 1);
    const QJsonObject cancel = fake.requestsOf("cancelDownloadFile")[0].request;
    EXPECT_EQ(cancel.value("file_id").toInt(), 18);
    EXPECT_FALSE(cancel.value("only_if_pending").toBool(true));
}

TEST_F(FileCenterTest, ProgressStreamsUntilCompletion)
{
    fake.answer("getFile", file(21, true, false, {}, 100));
    std::unique_ptr<TdFileProgressListener> first(center->progress(21));
    std::unique_ptr<TdFileProgressListener> second(center->progress(21));
    QSignalSpy firstValues(first.get(), &TdFileProgressListener::progressed);
    QSignalSpy secondValues(second.get(), &TdFileProgressListener::progressed);
    QSignalSpy firstDone(first.get(), &TdFileProgressListener::finished);
    // Each listener soon hears the current state.
    ASSERT_TRUE(waitUntil([&] { return firstValues.count() == 2 && secondValues.count() == 2; }));
    EXPECT_DOUBLE_EQ(*firstValues.at(0).at(0).value<TdFileProgress>().fraction(), 0.1);

    second.reset();
    const int client = this->client->activeClientId();
    fake.push(client, updateFile(file(21, true, false, {}, 500)));
    ASSERT_TRUE(waitUntil([&] { return firstValues.count() == 3; }));
    fake.push(client, updateFile(file(21, false, true, "/files/21.mp4", 1000)));
    ASSERT_TRUE(waitUntil([&] { return firstDone.count() == 1; }));
    EXPECT_EQ(firstValues.count(), 4);
    EXPECT_TRUE(firstValues.last().at(0).value<TdFileProgress>().isDownloadingCompleted);
    EXPECT_EQ(center->cachedPath(21), QString("/files/21.mp4"));
    // The stream has ended.
    fake.push(client, updateFile(file(21, false, true, "/files/21.mp4", 1000)));
    QCoreApplication::processEvents();
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(firstValues.count(), 4);
}

TEST_F(FileCenterTest, EntriesBelongToTheirAccount)
{
    const int firstClient = client->activeClientId();
    fake.answer("downloadFile", file(17, false, true, "/a/17.jpg"));
    EXPECT_EQ(awaitTask(center->path(17)), QString("/a/17.jpg"));
    const int second = client->addSlot();
    client->setActive(second);
    EXPECT_EQ(center->cachedPath(17), std::nullopt);

    // An answer of the first account that arrives after a switch stays with that account.
    client->setActive(0);
    fake.answer("downloadFile", file(30, false, true, "/a/30.jpg"));
    fake.delay("downloadFile", 200);
    auto call = startPath(30);
    ASSERT_TRUE(waitUntil([&] { return downloads() == 2; }));
    EXPECT_EQ(fake.requestsOf("downloadFile")[1].clientId, firstClient);
    client->setActive(second);
    ASSERT_TRUE(waitUntil([&] { return call->result.has_value(); }));
    EXPECT_EQ(*call->result, QString("/a/30.jpg"));
    EXPECT_EQ(center->cachedPath(30), std::nullopt);
    client->setActive(0);
    EXPECT_EQ(center->cachedPath(30), QString("/a/30.jpg"));
    EXPECT_EQ(center->cachedPath(17), QString("/a/17.jpg"));
}

TEST_F(FileCenterTest, WaitersGiveUpAfterTheLimit)
{
    center->setWaitLimit(std::chrono::milliseconds(30));
    fake.answer("downloadFile", file(40, false, false));
    EXPECT_EQ(awaitTask(center->path(40)), std::nullopt);
    // The ended wait left nothing behind: the next call asks again.
    EXPECT_EQ(awaitTask(center->path(40)), std::nullopt);
    EXPECT_EQ(downloads(), 2);
}
