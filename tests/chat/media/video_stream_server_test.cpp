// The loopback stream server over a file that the scripted TDLib delivers in windows.
#include "chat/media/video_stream_server.h"

#include "support/fake_clock.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include "streamed_file.h"

namespace {

constexpr qint64 kFileId = 9001;
// Not a multiple of the server's window of 2097152 bytes, so an answer to the end of the file
// finishes with a shorter window.
constexpr qint64 kSize = 10000000;

// An HTTP answer split into its parts. A status of 0 means that no complete header arrived. Header
// names are kept in lower case, so look them up that way.
struct Answer {
    int status = 0;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
};

// A request sent over a raw socket; its answer is read with answerOf.
std::unique_ptr<QTcpSocket> sendOnly(quint16 port, const QByteArray &method, const QByteArray &target,
                                     QList<QByteArray> headers)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    // Writing has to wait for the connection, and the wait keeps events running, as client and
    // server share this thread's event loop.
    EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\n";
    for (const QByteArray &header : headers)
        request += header + "\r\n";
    // The extra line break makes the empty line that ends the header.
    socket->write(request + "\r\n");
    return socket;
}

// Reads until the server closes the connection.
Answer answerOf(QTcpSocket &socket)
{
    QByteArray raw;
    // Reading goes on inside the wait, so a large body is taken in as it comes.
    EXPECT_TRUE(waitUntil([&] {
        raw += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    // Picks up bytes that arrived between the last read and the closing of the connection.
    raw += socket.readAll();
    Answer answer;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    // A connection closed without a full header gives the default answer, which fails a status
    // check instead of crashing.
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // The status line reads like "HTTP/1.1 206 ...", so the second word is the number. value()
    // gives an empty array when a part is missing, which turns into 0.
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at the first colon keeps values that contain colons themselves. The trimming
        // also removes the carriage return that splitting at line feeds leaves behind.
        const qsizetype colon = lines.at(i).indexOf(':');
        answer.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    answer.body = raw.mid(end + 4);
    return answer;
}

Answer send(quint16 port, const QByteArray &method, const QByteArray &target, QList<QByteArray> headers)
{
    // The temporary socket lives until the end of the full expression, so it is still there while
    // answerOf reads from it.
    return answerOf(*sendOnly(port, method, target, std::move(headers)));
}

// The fake TDLib holds the file and the server downloads from it. startServer fills in url, which
// host(), path() and get() dereference, so a test has to assert url before it calls them.
class VideoStreamServerTest : public testing::Test {
protected:
    void SetUp() override { file.install(world.fake); }

    std::unique_ptr<VideoStreamServer> startServer()
    {
        auto server = std::make_unique<VideoStreamServer>(*world.client, kFileId);
        VideoStreamServer::Limits limits;
        // Shortens the wait for a range that TDLib never delivers, which keeps the failing cases
        // quick. The limits are set before start().
        limits.rangeDownload = std::chrono::milliseconds(400);
        server->setLimits(limits);
        url = awaitTask(server->start());
        return server;
    }
    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(url->port()); }
    QByteArray path() const { return url->path().toUtf8(); }
    // The Host header names the address and port exactly, since the server refuses anything else.
    Answer get(const QByteArray &range) { return send(url->port(), "GET", path(), {host(), "Range: " + range}); }

    WorldClient world{fakeTd()};
    QTemporaryDir dir;
    StreamedFile file{kFileId, patternBytes(kSize), dir.filePath("partial.mp4")};
    std::optional<QUrl> url;
};

} // namespace

// requestedSpan gives the whole span asked for and requestedRange its first window, at most
// 2097152 bytes. Both ends are inclusive: from 5 the window ends at 5 + 2097152 - 1 = 2097156.
// Headers that can't be read mean the whole file, a start past the end becomes the last byte, an
// end before the start gives one byte, and of several ranges the first counts.
TEST(VideoStreamServerRangeTest, RangeHeadersOfEveryForm)
{
    // The span asked for, and its first window.
    struct Case {
        const char *header;
        qint64 start;
        qint64 end;
        qint64 windowEnd;
    };
    for (const Case &c : {Case{"bytes=0-", 0, 9999999, 2097151}, Case{"bytes=9000000-", 9000000, 9999999, 9999999},
                          Case{"bytes=-500", 9999500, 9999999, 9999999}, Case{"bytes=-0", 0, 9999999, 2097151},
                          Case{"bytes=-x", 0, 9999999, 2097151}, Case{"bytes=20000000-", 9999999, 9999999, 9999999},
                          Case{"bytes=500-100", 500, 500, 500}, Case{"bytes=0-99,200-299", 0, 99, 99},
                          Case{"items=0-99", 0, 9999999, 2097151}, Case{"", 0, 9999999, 2097151},
                          Case{"bytes=100-199", 100, 199, 199}, Case{"bytes=x-5", 0, 5, 5},
                          Case{"bytes=5-x", 5, 9999999, 2097156}, Case{"bytes=1000-5000000", 1000, 5000000, 2098151}}) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(VideoStreamServer::requestedSpan(c.header, kSize), (VideoStreamServer::Range{c.start, c.end}));
        EXPECT_EQ(VideoStreamServer::requestedRange(c.header, kSize), (VideoStreamServer::Range{c.start, c.windowEnd}));
    }
    // A file of one byte, and one of unknown size.
    EXPECT_EQ(VideoStreamServer::requestedRange("bytes=0-", 1), (VideoStreamServer::Range{0, 0}));
    // This file has 100 bytes. The last 500 of it would start at -400, so the start is held at 0.
    EXPECT_EQ(VideoStreamServer::requestedRange("bytes=-500", 100), (VideoStreamServer::Range{0, 99}));
}

TEST_F(VideoStreamServerTest, ServesWindowsThatTdlibDownloadsOnRequest)
{
    auto server = startServer();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host(), "127.0.0.1");
    EXPECT_TRUE(url->path().endsWith(QStringLiteral("/%1.mp4").arg(kFileId)));

    const Answer tail = get("bytes=9000000-");
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.headers.value("content-range"), "bytes 9000000-9999999/10000000");
    EXPECT_EQ(tail.headers.value("accept-ranges"), "bytes");
    EXPECT_EQ(tail.headers.value("content-type"), "video/mp4");
    EXPECT_EQ(tail.body, file.content.mid(9000000));
    // The server primed the first window, then asked TDLib for exactly the asked one.
    QList<QJsonObject> downloads;
    for (const FakeTdRequest &r : world.fake.requestsOf("downloadFile"))
        downloads << r.request;
    // One request comes from start() and one from the range. The priorities tell them apart: 30
    // for the first window fetched ahead, 32 for a range that a client is waiting for.
    ASSERT_EQ(downloads.size(), 2);
    EXPECT_EQ(downloads.at(0)["priority"].toInt(), 30);
    EXPECT_FALSE(downloads.at(0)["synchronous"].toBool());
    EXPECT_EQ(downloads.at(0)["limit"].toInteger(), VideoStreamServer::kWindow);
    EXPECT_EQ(downloads.at(1)["priority"].toInt(), 32);
    EXPECT_FALSE(downloads.at(1)["synchronous"].toBool());
    EXPECT_EQ(downloads.at(1)["offset"].toInteger(), 9000000);
    EXPECT_EQ(downloads.at(1)["limit"].toInteger(), 1000000);
    // The two windows don't overlap, so their sizes add up, and nothing else was downloaded.
    EXPECT_EQ(file.downloadedSize(), 2097152 + 1000000);

    // An open range is answered to the end of the file (an engine may take an answer's length
    // for the file's), window after window, each downloaded in turn.
    const Answer whole = get("bytes=1000-");
    EXPECT_EQ(whole.status, 206);
    EXPECT_EQ(whole.headers.value("content-range"), "bytes 1000-9999999/10000000");
    EXPECT_EQ(whole.headers.value("content-length"), "9999000");
    // Compared inside EXPECT_TRUE so that a failure doesn't print ten megabytes of bytes.
    EXPECT_TRUE(whole.body == file.content.mid(1000));
    QList<QPair<qint64, qint64>> windows;
    for (const FakeTdRequest &r : world.fake.requestsOf("downloadFile").mid(2))
        windows << qMakePair(r.request["offset"].toInteger(), r.request["limit"].toInteger());
    // Each window starts where the last one ended: 1000 + 2097152 = 2098152, and so on. The final
    // one is cut to the 1610392 bytes left before 10000000. The tail fetched earlier changes
    // nothing in this sequence.
    EXPECT_EQ(windows,
              (QList<QPair<qint64, qint64>>{
                  {1000, 2097152}, {2098152, 2097152}, {4195304, 2097152}, {6292456, 2097152}, {8389608, 1610392}}));

    // HEAD gives the size of the whole file without a body, and with 200 instead of 206.
    const Answer head = send(url->port(), "HEAD", path(), {host()});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.value("content-length"), "10000000");
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(send(url->port(), "POST", path(), {host()}).status, 405);
    // Without a range header: the whole file, still as a range.
    const Answer plain = send(url->port(), "GET", path() + "?start=1", {host()});
    EXPECT_EQ(plain.status, 206);
    EXPECT_EQ(plain.headers.value("content-range"), "bytes 0-9999999/10000000");
    EXPECT_EQ(plain.body.size(), kSize);
}

TEST_F(VideoStreamServerTest, OnlyItsOwnTokenAndHostAreServed)
{
    auto server = startServer();
    ASSERT_TRUE(url);
    // The path has the form /video/token/id.mp4. It starts with a slash, so part 0 is empty and
    // the token is part 2.
    const QByteArray token = path().split('/').value(2);
    ASSERT_EQ(token.size(), 32);
    struct Case {
        QByteArray target;
        QByteArray host;
    };
    for (const Case &c : {Case{"/video/" + QByteArray::number(kFileId) + ".mp4", host()},
                          Case{"/video/" + QByteArray(32, 'a') + '/' + QByteArray::number(kFileId) + ".mp4", host()},
                          Case{"/video/" + token + "/1.mp4", host()}, Case{"/", host()},
                          Case{path(), "Host: evil.example:" + QByteArray::number(url->port())},
                          Case{path(), "Host: localhost:" + QByteArray::number(url->port())}, Case{path(), ""}}) {
        SCOPED_TRACE((c.target + " " + c.host).toStdString());
        QList<QByteArray> headers{"Range: bytes=0-99"};
        // An empty host stands for a request without any Host header.
        if (!c.host.isEmpty())
            headers << c.host;
        const Answer answer = send(url->port(), "GET", c.target, headers);
        EXPECT_EQ(answer.status, 404);
        EXPECT_TRUE(answer.body.isEmpty());
    }
    for (const FakeTdRequest &r : world.fake.requestsOf("downloadFile"))
        EXPECT_NE(r.request["priority"].toInt(), 32) << "a refused request made TDLib download a range";

    // A second player of the same file has its own server and token.
    auto other = std::make_unique<VideoStreamServer>(*world.client, kFileId);
    const std::optional<QUrl> otherUrl = awaitTask(other->start());
    ASSERT_TRUE(otherUrl);
    EXPECT_NE(otherUrl->path(), url->path());
    // The first server's path fails on the second server even with the right host and port, so it
    // is the token that decides.
    EXPECT_EQ(send(otherUrl->port(), "GET", path(), {"Host: 127.0.0.1:" + QByteArray::number(otherUrl->port())}).status,
              404);
    EXPECT_EQ(send(otherUrl->port(), "GET", otherUrl->path().toUtf8(),
                   {"Host: 127.0.0.1:" + QByteArray::number(otherUrl->port()), "Range: bytes=100-199"})
                  .body,
              file.content.mid(100, 100));
    // The first server still answers after the second has started.
    EXPECT_EQ(get("bytes=0-99").body, file.content.left(100));
}

TEST_F(VideoStreamServerTest, AFileOfUnknownSizeOpensNoPort)
{
    // With no size in the reports and no byte to download, the server has no way to learn the
    // length. It needs one for its Content-Range headers, so start() gives no address.
    file.reportSize = false;
    file.failFrom = 0;
    auto server = startServer();
    EXPECT_FALSE(url);
    EXPECT_FALSE(server->isListening());
    // A silent TDLib ends start() too, through its time limits.
    world.fake.neverAnswer("getFile");
    world.fake.neverAnswer("downloadFile");
    auto silent = std::make_unique<VideoStreamServer>(*world.client, kFileId);
    VideoStreamServer::Limits limits;
    // Bounds each unanswered request, so start() finishes with no address instead of waiting for
    // ever.
    limits.request = std::chrono::milliseconds(100);
    silent->setLimits(limits);
    EXPECT_FALSE(awaitTask(silent->start()));
}

// The expected size is used when there is one, and the plain size otherwise: 0 and 500 give 500,
// then 700 and 500 give 700. A later report with zeros keeps the 700, so a known length isn't lost
// in the middle of playback.
TEST_F(VideoStreamServerTest, SizesAndPathOnlyMoveForward)
{
    VideoStreamServer server(*world.client, kFileId);
    auto fileWith = [](qint64 expected, qint64 size, const QString &path) {
        return QJsonObject{{"expected_size", expected}, {"size", size}, {"local", QJsonObject{{"path", path}}}};
    };
    server.updateFileInfo(fileWith(0, 500, "/a"));
    EXPECT_EQ(server.totalSize(), 500);
    server.updateFileInfo(fileWith(700, 500, ""));
    EXPECT_EQ(server.totalSize(), 700);
    server.updateFileInfo(fileWith(0, 0, ""));
    EXPECT_EQ(server.totalSize(), 700);
}

TEST_F(VideoStreamServerTest, HolesAndFailedWindowsAreNeverServedAsData)
{
    FakeClock clock;
    auto server = startServer();
    ASSERT_TRUE(url);
    // TDLib fails from the middle on: the tail of a sparse partial file is a hole.
    ASSERT_TRUE(file.download(8000000, 2000000)); // a later window is there (an index at the end)
    file.failFrom = 5000000;
    // Not one byte is there at 6000000 and none can be fetched, so no part of the range can be
    // answered. The bytes on disk further on don't help.
    EXPECT_EQ(get("bytes=6000000-").status, 503);
    // A window that reaches into the failed part is cut where the downloaded bytes end.
    const Answer cut = get("bytes=4000000-");
    // The first window would be 4000000 to 6097151. Its failure shows before any header is sent,
    // so the header can still state the shorter range.
    EXPECT_EQ(cut.status, 206);
    EXPECT_EQ(cut.headers.value("content-range"), "bytes 4000000-4999999/10000000");
    EXPECT_EQ(cut.body, file.content.mid(4000000, 1000000));
    // The window that is there is served.
    EXPECT_EQ(get("bytes=9000000-9000009").body, file.content.mid(9000000, 10));
    // A whole first window promises the rest; where TDLib fails the connection is cut, with
    // no error text inside the body.
    const Answer promised = get("bytes=2000000-7999999");
    EXPECT_EQ(promised.status, 206);
    EXPECT_EQ(promised.headers.value("content-length"), "6000000");
    // The first window, 2000000 to 4097151, is complete, so the header has already promised
    // 6000000 bytes. The next window stops at 5000000, which leaves a body of 3000000.
    EXPECT_TRUE(promised.body == file.content.mid(2000000, 3000000));
}

// Covers two moments to lose a client: while its download is pending and while the body is being
// sent. A normal request afterwards shows that the server still answers.
TEST_F(VideoStreamServerTest, AClientThatLeavesMidAnswerLeavesTheServerWorking)
{
    auto server = startServer();
    ASSERT_TRUE(url);
    // Keeps downloads open for a while, so the first client can go before its answer is ready.
    world.fake.delay("downloadFile", 150);
    QSignalSpy answered(server.get(), &VideoStreamServer::answered);
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, url->port());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write("GET " + path() + " HTTP/1.1\r\n" + host() + "\r\nRange: bytes=3000000-\r\n\r\n");
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        ASSERT_TRUE(waitUntil([&] { return !world.fake.requestsOf("downloadFile").isEmpty(); }));
        // abort() drops the connection at once, where a normal close would first send what is
        // still buffered.
        socket.abort();
    }
    // One that reads part of a large answer and goes.
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, url->port());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write("GET " + path() + " HTTP/1.1\r\n" + host() + "\r\nRange: bytes=0-\r\n\r\n");
        ASSERT_TRUE(waitUntil([&] { return socket.bytesAvailable() > 0; }));
        socket.abort();
    }
    EXPECT_EQ(get("bytes=100-199").body, file.content.mid(100, 100));
}

// The first range lies wholly on disk, but the fake never replies to the download request for it.
// The server must look at the bytes that are there rather than wait for the reply, and must serve
// the second client meanwhile.
TEST_F(VideoStreamServerTest, ARangeDownloadThatTdlibNeverAnswersBlocksNothing)
{
    auto server = startServer();
    ASSERT_TRUE(url);
    file.neverAnswerOffset = 3000000;
    ASSERT_TRUE(file.download(3000000, 100)); // its start is there, so it is served
    auto firstSocket = sendOnly(url->port(), "GET", path(), {host(), "Range: bytes=3000000-3000099"});
    // The request made by start() is the first of the two, so this waits until the first client's
    // range has been asked for.
    ASSERT_TRUE(waitUntil([&] { return world.fake.requestsOf("downloadFile").size() >= 2; }));
    auto secondSocket = sendOnly(url->port(), "GET", path(), {host(), "Range: bytes=6000000-6000099"});
    const Answer first = answerOf(*firstSocket);
    const Answer second = answerOf(*secondSocket);
    EXPECT_EQ(first.status, 206);
    EXPECT_EQ(first.body, file.content.mid(3000000, 100));
    EXPECT_EQ(second.status, 206);
    EXPECT_EQ(second.body, file.content.mid(6000000, 100));
}

// The old answer stays open after the seek, because an engine may keep its first connection. What
// has to stop is its asking for further windows, which would take the slow link away from the new
// place.
TEST_F(VideoStreamServerTest, ASeekTurnsTdlibToTheNewRangeAtOnce)
{
    // A slow link: the whole file would take ten seconds.
    file.bytesPerSecond = 1e6;
    auto server = startServer();
    ASSERT_TRUE(url);
    // The engine reads from the start; the first bytes promise the whole rest of the file.
    auto reading = sendOnly(url->port(), "GET", path(), {host(), "Range: bytes=0-"});
    QByteArray head;
    ASSERT_TRUE(waitUntil([&] {
        head += reading->readAll();
        return head.contains("\r\n\r\n");
    }));
    EXPECT_TRUE(head.contains("Content-Length: 10000000\r\n")) << head.constData();
    // It seeks: the new range is asked of TDLib and served while the first answer is still
    // open, and nothing asks TDLib for the old place again.
    const qsizetype asked = world.fake.requestsOf("downloadFile").size();
    auto seeking = sendOnly(url->port(), "GET", path(), {host(), "Range: bytes=7000000-"});
    QByteArray seek;
    // Waits for 100 bytes of body after the header, as a header alone would not show that data
    // from the new place is flowing.
    ASSERT_TRUE(waitUntil([&] {
        seek += seeking->readAll();
        return seek.indexOf("\r\n\r\n") >= 0 && seek.size() - seek.indexOf("\r\n\r\n") - 4 >= 100;
    }));
    EXPECT_TRUE(seek.startsWith("HTTP/1.1 206 ")) << seek.left(200).constData();
    EXPECT_EQ(seek.mid(seek.indexOf("\r\n\r\n") + 4, 100), file.content.mid(7000000, 100));
    // The new range was served without the first connection being closed for it.
    EXPECT_EQ(reading->state(), QAbstractSocket::ConnectedState);
    const QList<FakeTdRequest> later = world.fake.requestsOf("downloadFile").mid(asked);
    ASSERT_FALSE(later.isEmpty());
    EXPECT_EQ(later.first().request["offset"].toInteger(), 7000000);
    EXPECT_FALSE(later.first().request["synchronous"].toBool());
    // Emptying the old socket gives the first answer room to send more, which is when it could ask
    // for its next window. The 300 ms leave time for such a request to show up.
    reading->readAll();
    QTest::qWait(300);
    for (const FakeTdRequest &r : world.fake.requestsOf("downloadFile").mid(asked))
        EXPECT_GE(r.request["offset"].toInteger(), 7000000);
    // Both answers would go on for seconds at this speed, so the test leaves them unfinished.
    reading->abort();
    seeking->abort();
}
