#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;
class TdClient;

// Serves one TDLib file over HTTP/1.1 on the IPv4 loopback while TDLib downloads it, so that
// the playback engine can read byte ranges of a partly downloaded video. Each request has
// TDLib download its window first, and only bytes that TDLib reports downloaded are sent.
//
// Only the URL that start() gives is served: its path carries a random token made for this
// server, and the Host header must name the address the server listens on. Anything else
// gets 404, so no other local user or web page can read the file.
class VideoStreamServer : public QObject {
    Q_OBJECT
public:
    // Largest answer: 2 MiB.
    static constexpr qint64 kWindow = 2097152;

    struct Limits {
        // Asking TDLib to download a range (it answers at once and downloads in the background).
        std::chrono::milliseconds rangeDownload{10000};
        // Waiting for the downloaded bytes to reach a request's start.
        std::chrono::milliseconds readiness{45000};
        // Between readiness checks.
        std::chrono::milliseconds poll{40};
        // Every other TDLib request.
        std::chrono::milliseconds request{10000};
    };

    struct Range {
        qint64 start = 0;
        qint64 end = 0; // last byte, inclusive
        bool operator==(const Range &) const = default;
    };

    // Requests go to the TDLib client that is active now, also after an account switch.
    VideoStreamServer(TdClient &client, qint64 fileId, QObject *parent = nullptr);
    ~VideoStreamServer() override;

    void setLimits(const Limits &limits) { m_limits = limits; }

    // Learns the file's size and starts listening; the stream URL, or nothing when the size
    // cannot be learnt or the socket cannot be bound. Called once.
    QCoro::Task<std::optional<QUrl>> start();
    // Stops listening and drops every connection; harmless when not listening.
    void close();

    qint64 fileId() const { return m_fileId; }
    qint64 totalSize() const { return m_totalSize; }
    bool isListening() const;

    // The bytes a "range" header asks for in a file of the given size (the first range of
    // several; no header or an unusable one asks for the whole file).
    static Range requestedSpan(const QByteArray &rangeHeader, qint64 totalSize);
    // The first window of that span: at most kWindow bytes.
    static Range requestedRange(const QByteArray &rangeHeader, qint64 totalSize);
    // Takes the sizes and path of a TDLib file object; nothing is ever cleared.
    void updateFileInfo(const QJsonObject &file);

    // The bytes [offset, offset + count) once TDLib has downloaded every one of them, else
    // nothing; asks TDLib to download nothing.
    QCoro::Task<std::optional<QByteArray>> readDownloaded(qint64 offset, qint64 count);
    // The movie box of an MP4 file (its index of samples, at its start or its end) when TDLib
    // has downloaded it; nothing for another format, a box past kMaxMovieBox, or one not there yet.
    QCoro::Task<std::optional<QByteArray>> movieBox();
    // Read at once: the index of a movie of some hours takes a few MB.
    static constexpr qint64 kMaxMovieBox = 16 * 1024 * 1024;

signals:
    // A request was answered (status code), for tests and logs.
    void answered(int status);

private:
    struct Request;

    void onNewConnection();
    QCoro::Task<> serve(QPointer<QTcpSocket> socket);
    QCoro::Task<int> handle(QPointer<QTcpSocket> socket, Request request);
    QCoro::Task<std::optional<QJsonObject>> ask(QJsonObject request, std::chrono::milliseconds limit);
    QCoro::Task<> primeDownload();
    QCoro::Task<> downloadRange(qint64 offset, qint64 limit);
    QCoro::Task<qint64> waitForReadable(qint64 start, qint64 wanted, QPointer<QTcpSocket> socket);
    QCoro::Task<bool> isDownloading();
    QByteArray readRange(qint64 start, qint64 count) const;
    QCoro::Task<bool> sendRest(QPointer<QTcpSocket> socket, qint64 from, qint64 askedEnd, qint64 last);
    bool isOwnRequest(const Request &request) const;

    QPointer<TdClient> m_client;
    int m_clientId = 0;
    qint64 m_fileId = 0;
    Limits m_limits;
    QTcpServer *m_server = nullptr;
    QByteArray m_token;
    QString m_localPath;
    qint64 m_totalSize = 0;
    // The newest open answer: TDLib downloads one range of a file, the one asked last, so
    // only this answer asks it for more (an engine that seeks leaves the older ones).
    QPointer<QTcpSocket> m_leader;
};
