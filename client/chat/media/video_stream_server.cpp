/*
 * Each connection runs one chain: onNewConnection() gathers the request head, serve() parses it
 * and sends error answers, handle() turns the range into a first window and writes the response
 * head, and sendRest() streams what that head promised. Bytes are read from TDLib's own local
 * file, never from its answers, which supply only the path, the sizes and how far a range has
 * arrived. m_localPath and m_totalSize are refreshed by those answers, so start() must have learnt
 * a size before any request can be served. The coroutines hold the server and the socket as
 * QPointer and check them after a co_await, since either can be destroyed while they are
 * suspended.
 */
#include "video_stream_server.h"

#include "mp4_index.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

Q_LOGGING_CATEGORY(lcStream, "vesk.chat.media.stream")

namespace {

// A request's head may not grow past this; a larger one is not a player's.
constexpr qsizetype kMaxHeadBytes = 16384;
// Between checks that the engine has read what was written.
constexpr std::chrono::milliseconds kDrainPoll{10};
// The wait doubles from 10 ms up to this ceiling while nothing is read: 10, 20, 40, 80, 160, 320.
constexpr std::chrono::milliseconds kDrainPollSlowest{320};

QJsonObject fileRequest(const char *type, qint64 fileId)
{
    return QJsonObject{{QStringLiteral("@type"), QLatin1StringView(type)}, {QStringLiteral("file_id"), fileId}};
}

// An integer of the text, or nothing.
std::optional<qint64> integerOf(const QByteArray &text)
{
    // The whole text must be a number that fits 64 bits: "12x", an empty text and an overflowing
    // value all give nothing. A leading minus is accepted, so callers clamp or check the sign
    // themselves.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

} // namespace

// The target is kept raw, with its query; isOwnRequest() cuts the query off before it compares.
struct VideoStreamServer::Request {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers; // names in lower case

    // The head up to its blank line; nothing while it is incomplete or when it is no request.
    static std::optional<Request> parse(const QByteArray &head)
    {
        // Splitting at the line feed leaves a carriage return at each line's end, which trimmed()
        // takes away.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // Exactly three parts are needed, so a doubled space, which makes an empty fourth part,
        // also fails the parse and ends in a 400.
        if (first.size() != 3 || !first.at(2).startsWith("HTTP/1."))
            return std::nullopt;
        Request request{first.at(0), first.at(1), {}};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        return request;
    }
};

// The client id is read once here and used for every later request, because a file id has meaning
// only within the TDLib client that gave it.
VideoStreamServer::VideoStreamServer(TdClient &client, qint64 fileId, QObject *parent)
    : QObject(parent),
      m_client(&client),
      m_clientId(client.activeClientId()),
      m_fileId(fileId)
{
    // Four 32-bit words are 16 bytes, written as 32 hex digits that need no escaping in a URL
    // path. Each server object draws its own, so a URL from an earlier one does not match.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_token = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
}

VideoStreamServer::~VideoStreamServer() { close(); }

bool VideoStreamServer::isListening() const { return m_server && m_server->isListening(); }

// All TDLib requests pass through here. A destroyed client, an error and a timeout all come back
// as nothing, so callers have one failure case and need no try block of their own.
QCoro::Task<std::optional<QJsonObject>> VideoStreamServer::ask(QJsonObject request, std::chrono::milliseconds limit)
{
    if (!m_client)
        co_return std::nullopt;
    // Read before the request is moved into the query, as the log line below still needs it.
    const QString type = request.value(QLatin1StringView("@type")).toString();
    try {
        co_return co_await m_client->queryToWithin(std::move(request), m_clientId, limit);
    } catch (const std::exception &error) {
        qCDebug(lcStream) << type << QStringLiteral("failed:") << error.what();
        co_return std::nullopt;
    }
}

void VideoStreamServer::updateFileInfo(const QJsonObject &file)
{
    const qint64 expected = TdJson::integer(file, QLatin1StringView("expected_size")).value_or(0);
    const qint64 size = TdJson::integer(file, QLatin1StringView("size")).value_or(0);
    // Zero stands for an unknown size and leaves the known one alone. The expected size is
    // preferred because "size" can still be 0 while the file is not fully known.
    if (expected > 0 || size > 0)
        m_totalSize = expected > 0 ? expected : size;
    const QJsonObject local = TdJson::obj(file, QLatin1StringView("local")).value_or(QJsonObject());
    const QString path = local.value(QLatin1StringView("path")).toString();
    if (!path.isEmpty())
        m_localPath = path;
}

// The size is sought in steps, each tried only while it is still missing: the file object, the
// answer to a first download, the file object again, and last the length of the file on disk. The
// server is created after the last suspension, so nothing can close it halfway through its setup.
QCoro::Task<std::optional<QUrl>> VideoStreamServer::start()
{
    QPointer<VideoStreamServer> self(this);
    if (const auto file = co_await ask(fileRequest("getFile", m_fileId), m_limits.request))
        updateFileInfo(*file);
    if (!self)
        co_return std::nullopt;
    if (m_localPath.isEmpty() || m_totalSize < 1) {
        co_await primeDownload();
        if (!self)
            co_return std::nullopt;
    }
    if (m_totalSize < 1) {
        if (const auto file = co_await ask(fileRequest("getFile", m_fileId), m_limits.request))
            updateFileInfo(*file);
        if (!self)
            co_return std::nullopt;
    }
    if (m_totalSize < 1 && !m_localPath.isEmpty())
        m_totalSize = std::max<qint64>(QFileInfo(m_localPath).size(), 0);
    if (m_totalSize < 1) {
        qCWarning(lcStream) << QStringLiteral("no size for file") << m_fileId;
        co_return std::nullopt;
    }
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &VideoStreamServer::onNewConnection);
    // Port 0 lets the system choose a free port, so serverPort() is meaningful only after this
    // call has succeeded.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        qCWarning(lcStream) << QStringLiteral("cannot listen:") << m_server->errorString();
        // The member is cleared before the object is deleted, so isListening() and close() see no
        // server after a failed bind.
        delete std::exchange(m_server, nullptr);
        co_return std::nullopt;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server->serverPort());
    url.setPath(QStringLiteral("/video/%1/%2.mp4").arg(QString::fromLatin1(m_token)).arg(m_fileId));
    co_return url;
}

void VideoStreamServer::close()
{
    if (!m_server)
        return;
    // The connections are the server's children and go with it.
    m_server->close();
    delete std::exchange(m_server, nullptr);
}

// Starts the download of the first window so that TDLib's answer may bring a path or a size. It
// does not wait for bytes, and its priority of 30 is below the 32 that a range wanted by the
// engine gets.
QCoro::Task<> VideoStreamServer::primeDownload()
{
    QJsonObject request = fileRequest("downloadFile", m_fileId);
    request.insert(QStringLiteral("priority"), 30);
    request.insert(QStringLiteral("offset"), 0);
    request.insert(QStringLiteral("limit"), kWindow);
    request.insert(QStringLiteral("synchronous"), false);
    QPointer<VideoStreamServer> self(this);
    const auto file = co_await ask(request, m_limits.request);
    if (self && file)
        updateFileInfo(*file);
}

QCoro::Task<> VideoStreamServer::downloadRange(qint64 offset, qint64 limit)
{
    // TDLib answers at once and downloads in the background; a range asked later for the
    // same file takes the place of this one.
    QJsonObject request = fileRequest("downloadFile", m_fileId);
    request.insert(QStringLiteral("priority"), 32);
    request.insert(QStringLiteral("offset"), offset);
    request.insert(QStringLiteral("limit"), limit);
    request.insert(QStringLiteral("synchronous"), false);
    QPointer<VideoStreamServer> self(this);
    const auto file = co_await ask(request, m_limits.rangeDownload);
    if (self && file)
        updateFileInfo(*file);
}

// Besides the answer, this refreshes the path and sizes, which is how waitForReadable() comes to
// know a path that appears during its wait. A request that fails counts as not downloading.
QCoro::Task<bool> VideoStreamServer::isDownloading()
{
    QPointer<VideoStreamServer> self(this);
    const auto file = co_await ask(fileRequest("getFile", m_fileId), m_limits.request);
    if (!self || !file)
        co_return false;
    updateFileInfo(*file);
    const QJsonObject local = TdJson::obj(*file, QLatin1StringView("local")).value_or(QJsonObject());
    co_return local.value(QLatin1StringView("is_downloading_active")).toBool();
}

// Returns how many bytes can be read from start without a gap, at most wanted and possibly fewer.
// Zero means that the deadline passed, the engine left or TDLib stopped; handle() and sendRest()
// tell these apart by checking the socket again.
QCoro::Task<qint64> VideoStreamServer::waitForReadable(qint64 start, qint64 wanted, QPointer<QTcpSocket> socket)
{
    QPointer<VideoStreamServer> self(this);
    // The app's clock: tests move it on at once.
    Clock &clock = Clock::shared();
    const qint64 deadline = clock.nowMs() + m_limits.readiness.count();
    // A connection that the engine left needs nothing more.
    const auto wanting = [&] { return self && socket && socket->state() == QAbstractSocket::ConnectedState; };
    int idleChecks = 0;
    while (wanting() && clock.nowMs() < deadline) {
        // The file's length is a cheap first test that spares TDLib a request while the file does
        // not even reach the start. It proves nothing more, as the file may be longer than what
        // has been downloaded.
        const qint64 onDisk = m_localPath.isEmpty() ? 0 : QFileInfo(m_localPath).size();
        if (onDisk > start) {
            // Only what TDLib has written without a gap from the start: a partial file has holes.
            QJsonObject request = fileRequest("getFileDownloadedPrefixSize", m_fileId);
            request.insert(QStringLiteral("offset"), start);
            const auto prefix = co_await ask(request, m_limits.request);
            if (!self)
                co_return 0;
            const qint64 ready = prefix ? TdJson::integer(*prefix, QLatin1StringView("size")).value_or(0) : 0;
            // The smallest of three limits counts. With start 1000, wanted 500, a downloaded
            // prefix of 300 and 5000 bytes on disk, this is min(300, 500, 4000) = 300.
            const qint64 count = std::min({ready, wanted, onDisk - start});
            if (count > 0)
                co_return count;
        }
        // TDLib stopped short of the start (failed, or downloading another range): twice
        // in a row, so that a download between two states is not taken for a stop.
        idleChecks = co_await isDownloading() ? 0 : idleChecks + 1;
        // Checked again because the requests above may have taken long or outlived the server; the
        // sleep below reads m_limits and must not run on a destroyed object.
        if (!wanting() || clock.nowMs() >= deadline || idleChecks >= 2)
            break;
        co_await clock.sleep(m_limits.poll);
    }
    co_return 0;
}

// May return fewer bytes than asked, or none when the file cannot be opened. Callers advance by
// the size they get, not by count.
QByteArray VideoStreamServer::readRange(qint64 start, qint64 count) const
{
    QFile file(m_localPath);
    if (m_localPath.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(start))
        return {};
    return file.read(count);
}

// All or nothing, unlike waitForReadable(): a prefix even one byte short gives nothing, and there
// is no waiting, so the caller has to try again later.
QCoro::Task<std::optional<QByteArray>> VideoStreamServer::readDownloaded(qint64 offset, qint64 count)
{
    QPointer<VideoStreamServer> self(this);
    if (offset < 0 || count < 1 || m_localPath.isEmpty())
        co_return std::nullopt;
    QJsonObject request = fileRequest("getFileDownloadedPrefixSize", m_fileId);
    request.insert(QStringLiteral("offset"), offset);
    const auto prefix = co_await ask(request, m_limits.request);
    if (!self || !prefix || TdJson::integer(*prefix, QLatin1StringView("size")).value_or(0) < count)
        co_return std::nullopt;
    QByteArray bytes = readRange(offset, count);
    // The file can be shorter or gone by now although TDLib reported the bytes, so the length read
    // is checked as well.
    if (bytes.size() != count)
        co_return std::nullopt;
    co_return bytes;
}

// Walks the top-level boxes by reading only their heads and jumping over their contents. Thus a
// movie box at the end can be found while the media data before it is still missing, provided that
// the head of each box on the way is there.
QCoro::Task<std::optional<QByteArray>> VideoStreamServer::movieBox()
{
    QPointer<VideoStreamServer> self(this);
    // A file's top-level boxes: a few before the movie box, which writers put first or last.
    constexpr int kMostBoxes = 64;
    qint64 offset = 0;
    for (int i = 0; i < kMostBoxes && self && offset + 8 <= m_totalSize; ++i) {
        // A box head is 8 bytes, size and type, or 16 when a 64-bit size follows. Near the end of
        // the file fewer are asked for, as readDownloaded() would refuse a count that runs past
        // it.
        const std::optional<QByteArray> head
            = co_await readDownloaded(offset, std::min<qint64>(16, m_totalSize - offset));
        if (!self || !head)
            co_return std::nullopt;
        const std::optional<Mp4Index::Box> box = Mp4Index::boxAt(*head);
        if (!box)
            co_return std::nullopt;
        // In MP4 a size of 0 means that the box runs to the end of the file. Any such box other
        // than the movie box moves the offset to m_totalSize and so ends the walk.
        const qint64 size = box->size == 0 ? m_totalSize - offset : box->size;
        // Compared with what remains instead of adding size to offset, which a huge 64-bit size
        // could overflow.
        if (size > m_totalSize - offset)
            co_return std::nullopt;
        if (box->type == "moov") {
            if (size > kMaxMovieBox)
                co_return std::nullopt;
            co_return co_await readDownloaded(offset, size);
        }
        offset += size;
    }
    co_return std::nullopt;
}

// Both comparisons are exact, so "localhost" with the right port is refused as well. The port
// comes from the running server, hence the check that there is one.
bool VideoStreamServer::isOwnRequest(const Request &request) const
{
    if (!m_server)
        return false;
    QByteArray path = request.target;
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    const QByteArray own = "/video/" + m_token + '/' + QByteArray::number(m_fileId) + ".mp4";
    const QByteArray host = "127.0.0.1:" + QByteArray::number(m_server->serverPort());
    return path == own && request.headers.value("host") == host;
}

void VideoStreamServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // One request a connection: its answer closes it.
            if (socket->property("vesk.answering").toBool())
                return;
            // A head can arrive in pieces. What came so far is kept in a property of the socket,
            // so it lives and dies with the connection.
            QByteArray head = socket->property("vesk.head").toByteArray() + socket->readAll();
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0 && head.size() <= kMaxHeadBytes) {
                socket->setProperty("vesk.head", head);
                return;
            }
            // Set before serve() starts, because serve() suspends and more data may arrive
            // meanwhile; without the mark a second answer would be written into the first.
            socket->setProperty("vesk.answering", true);
            // A head that outgrew the limit is stored empty, which fails to parse and gets a 400.
            // Anything after the blank line is dropped.
            socket->setProperty("vesk.head", end < 0 ? QByteArray() : head.left(end));
            serve(socket);
        });
    }
}

// Turns each outcome into one status: 400 for a head that does not parse, 500 for an exception,
// else what handle() returns. Only errors are written here, as handle() writes the successful
// heads itself.
QCoro::Task<> VideoStreamServer::serve(QPointer<QTcpSocket> socket)
{
    QPointer<VideoStreamServer> self(this);
    const std::optional<Request> request = Request::parse(socket->property("vesk.head").toByteArray());
    int status = 400;
    if (request) {
        try {
            status = co_await handle(socket, *request);
        } catch (const std::exception &error) {
            qCWarning(lcStream) << QStringLiteral("request failed:") << error.what();
            status = 500;
        }
    }
    if (!self || !socket)
        co_return;
    // A cut answer has its head out already; its closed connection tells the engine.
    if (status >= 400 && socket->state() == QAbstractSocket::ConnectedState) {
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status)
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(head);
    }
    // Closes only after the data still queued has been written, so the end of the answer is not
    // lost.
    socket->disconnectFromHost();
    emit answered(status);
}

// The request is taken by value so that its copy lives in the coroutine's frame across the
// suspensions. The returned status is for serve(): a value of 400 or more with the socket still
// connected means that no head has been written yet.
QCoro::Task<int> VideoStreamServer::handle(QPointer<QTcpSocket> socket, Request request)
{
    if (request.method != "GET" && request.method != "HEAD")
        co_return 405;
    if (!isOwnRequest(request) || m_totalSize < 1)
        co_return 404;
    const QByteArray common = "Accept-Ranges: bytes\r\nContent-Type: video/mp4\r\nConnection: close\r\n";
    // Answered from the known size alone, without asking TDLib for anything.
    if (request.method == "HEAD") {
        socket->write("HTTP/1.1 200 OK\r\n" + common + "Content-Length: " + QByteArray::number(m_totalSize)
                      + "\r\n\r\n");
        co_return 200;
    }
    const Range span = requestedSpan(request.headers.value("range"), m_totalSize);
    // The span is all that the engine asked for, the range only its first window. For
    // "bytes=1000000-" in a file of 10000000 bytes the span is 1000000 to 9999999 and the range
    // ends at 1000000 + 2097152 - 1 = 3097151.
    const Range range{span.start, std::min(span.end, span.start + kWindow - 1)};
    QPointer<VideoStreamServer> self(this);
    const qint64 wanted = range.end - range.start + 1;
    // Taken before the download is asked, so that an older answer still running in sendRest()
    // stops asking for its own windows and does not turn TDLib away from this one.
    m_leader = socket;
    co_await downloadRange(range.start, wanted);
    if (!self || !socket)
        co_return 500;
    if (m_localPath.isEmpty()) {
        co_await primeDownload();
        if (!self || !socket)
            co_return 500;
    }
    const qint64 ready = co_await waitForReadable(range.start, wanted, socket);
    if (!self || !socket)
        co_return 500;
    // No head is out yet at this point, so the failure can still be reported as a proper 503.
    if (ready < 1)
        co_return 503;
    const QByteArray bytes = readRange(range.start, ready);
    if (bytes.isEmpty())
        co_return 503;
    // Qt's GStreamer source takes an answer's start plus its length for the size of the file
    // and ignores the total of "content-range": a shorter answer would end the file there and
    // no seek could pass it. So the first bytes of a window that TDLib is still downloading,
    // or a whole first window, promise the rest of the span, which follows as it arrives and
    // as the engine reads; a window that TDLib stopped short of is the answer.
    bool whole = bytes.size() == range.end - range.start + 1;
    if (!whole) {
        whole = co_await isDownloading();
        if (!self || !socket)
            co_return 500;
    }
    // Continuing the example with 300000 bytes ready: while TDLib is downloading, last is 9999999
    // and the promised length 9000000; when it has stopped, last is 1299999 and the answer ends
    // with these bytes.
    const qint64 last = whole ? span.end : range.start + bytes.size() - 1;
    socket->write("HTTP/1.1 206 Partial Content\r\n" + common
                  + "Content-Length: " + QByteArray::number(last - range.start + 1) + "\r\nContent-Range: bytes "
                  + QByteArray::number(range.start) + '-' + QByteArray::number(last) + '/'
                  + QByteArray::number(m_totalSize) + "\r\n\r\n");
    socket->write(bytes);
    // The third argument is exclusive, one past the window already asked of TDLib, while the
    // fourth is inclusive. If the answer ends with the bytes just written, the loop in sendRest()
    // does not run and it returns true.
    const bool sent = co_await sendRest(socket, range.start + bytes.size(), range.end + 1, last);
    co_return sent ? 206 : 503;
}

// Sends the bytes from "from" to "last" in steps of at most a window. Returns true when all were
// written or the engine closed the connection, and false only when the bytes failed to come and
// the answer was cut.
QCoro::Task<bool> VideoStreamServer::sendRest(QPointer<QTcpSocket> socket, qint64 from, qint64 askedEnd, qint64 last)
{
    QPointer<VideoStreamServer> self(this);
    const auto connected = [&] { return self && socket && socket->state() == QAbstractSocket::ConnectedState; };
    while (from <= last) {
        // The next window is asked of TDLib once the engine has read most of the one before.
        // A paused engine reads nothing: the poll slows down to a few wakes a second.
        auto poll = kDrainPoll;
        qint64 pending = connected() ? socket->bytesToWrite() : 0;
        // Holds back while more than one window is queued. As a step adds at most one more, the
        // socket's buffer stays within about 4 MiB however slowly the engine reads.
        while (connected() && pending > kWindow) {
            co_await QCoro::sleepFor(poll);
            const qint64 now = connected() ? socket->bytesToWrite() : 0;
            // Any progress returns the wait to its shortest, so a resumed engine is noticed and
            // then fed quickly.
            poll = now == pending ? std::min(poll * 2, kDrainPollSlowest) : kDrainPoll;
            pending = now;
        }
        if (!connected())
            co_return true; // the engine went elsewhere
        // The next window once the one asked is served; an older answer only takes what
        // is there while a newer one is open, for asking would turn TDLib away from it.
        if (!m_leader || m_leader->state() != QAbstractSocket::ConnectedState)
            m_leader = socket;
        if (from >= askedEnd && m_leader == socket) {
            // In the example the second window starts at 3097152 and ends before 5194304. The last
            // one starts at 9388608, where only 611392 bytes remain, so it ends at 10000000.
            askedEnd = from + std::min(kWindow, last - from + 1);
            co_await downloadRange(from, askedEnd - from);
            if (!connected())
                co_return true;
        }
        // An answer that is not the leader may have passed its asked end. It then looks for up to
        // a window of bytes that are there anyway, without asking TDLib for them.
        const qint64 windowEnd = from < askedEnd ? askedEnd : from + std::min(kWindow, last - from + 1);
        const qint64 ready = co_await waitForReadable(from, std::min(windowEnd, last + 1) - from, socket);
        if (!connected())
            co_return true;
        const QByteArray bytes = ready > 0 ? readRange(from, ready) : QByteArray();
        if (bytes.isEmpty()) {
            // The promised length cannot be kept: the cut answer tells the engine so.
            socket->abort();
            co_return false;
        }
        socket->write(bytes);
        from += bytes.size();
    }
    co_return true;
}

VideoStreamServer::Range VideoStreamServer::requestedRange(const QByteArray &rangeHeader, qint64 totalSize)
{
    const Range span = requestedSpan(rangeHeader, totalSize);
    return {span.start, std::min(span.end, span.start + kWindow - 1)};
}

// The result always lies in the file when it has at least one byte. For a size of 1000,
// "bytes=200-" gives 200 to 999, "bytes=5000-" is clamped to 999 to 999, and "bytes=500-100" gives
// the single byte 500. A size of 0 gives 0 to 0, which handle() never uses because it refuses such
// a file first.
VideoStreamServer::Range VideoStreamServer::requestedSpan(const QByteArray &rangeHeader, qint64 totalSize)
{
    qint64 start = 0;
    std::optional<qint64> requestedEnd;
    const QByteArray header = rangeHeader.trimmed();
    if (header.startsWith("bytes=")) {
        QByteArray firstRange = header.mid(6);
        if (const qsizetype comma = firstRange.indexOf(','); comma >= 0)
            firstRange.truncate(comma);
        firstRange = firstRange.trimmed();
        const QList<QByteArray> parts = firstRange.split('-');
        // An empty first part is the suffix form, the last bytes of the file: "bytes=-200" of 1000
        // gives 800 to 999. A suffix longer than the file gives all of it, and so does one that is
        // 0 or unreadable.
        if (parts.size() >= 2 && parts.at(0).trimmed().isEmpty()) {
            const qint64 suffix = integerOf(parts.at(1)).value_or(0);
            if (suffix >= 1) {
                start = std::max<qint64>(totalSize - suffix, 0);
                requestedEnd = totalSize - 1;
            }
        } else {
            start = integerOf(parts.at(0)).value_or(0);
            // An end that is absent or no number leaves requestedEnd empty, and the span then runs
            // to the last byte.
            if (parts.size() >= 2 && !parts.at(1).trimmed().isEmpty())
                requestedEnd = integerOf(parts.at(1));
        }
    }
    start = std::clamp<qint64>(start, 0, std::max<qint64>(totalSize - 1, 0));
    const qint64 wantedEnd = requestedEnd.value_or(totalSize - 1);
    const qint64 end = std::min(totalSize - 1, std::max(start, wantedEnd));
    return {start, std::max(end, start)};
}
