/*
 * Lets one process per user and configuration folder hold a local socket, and lets later starts
 * send it one line of JSON. claim() first tries to reach a running instance and starts listening
 * only when none of the same user answers. In the running process, accept() checks who connected,
 * read() collects bytes per socket in m_pending until a line break, and decode() turns the line
 * into the request that the signals carry. Both sides compare the peer's user id with m_trustedUid
 * before any request is written or read.
 */
#include "single_instance_guard.h"

#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "vesk.host.instance")

namespace {
// An older program's request, which asks to show and carries nothing else.
const QByteArray kShowRequest = "show\n";
// Links longer than this are not handed over.
constexpr qsizetype kMaxLinkChars = 64 * 1024;
// A longer token is replaced by an empty one in decode(), while the rest of the request still
// counts.
constexpr qsizetype kMaxTokenChars = 1024;
} // namespace

// Compact JSON escapes line breaks inside strings, so the appended '\n' is the only one and marks
// the end for read().
QByteArray SingleInstanceGuard::encode(const Request &request)
{
    QJsonArray links;
    for (const QString &link : request.links)
        links.append(link);
    const QJsonObject object{{QStringLiteral("show"), true},
                             {QStringLiteral("links"), links},
                             {QStringLiteral("activationToken"), request.activationToken},
                             {QStringLiteral("startupId"), request.startupId}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Refuses the whole line when it is too long, is not a JSON object or lacks "show": true. Smaller
// defects only drop the part concerned.
std::optional<SingleInstanceGuard::Request> SingleInstanceGuard::decode(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    // The plain form is not JSON, so it has to be matched before parsing; it yields a request
    // without links or tokens.
    if (trimmed == kShowRequest.trimmed())
        return Request{};
    if (line.size() > kMaxRequestBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed);
    if (!document.isObject() || document.object().value(QStringLiteral("show")) != QJsonValue(true))
        return std::nullopt;
    const QJsonObject object = document.object();
    Request request;
    // A missing or mistyped list reads as empty, and an entry that is not text reads as an empty
    // string. So ["a", 5, ""] leaves only "a".
    for (const QJsonValue &value : object.value(QStringLiteral("links")).toArray()) {
        const QString link = value.toString();
        if (!link.isEmpty() && link.size() <= kMaxLinkChars)
            request.links << link;
    }
    const auto token = [&object](const char *name) {
        const QString text = object.value(QLatin1StringView(name)).toString();
        return text.size() <= kMaxTokenChars ? text : QString();
    };
    request.activationToken = token("activationToken");
    request.startupId = token("startupId");
    return request;
}

SingleInstanceGuard::SingleInstanceGuard(QString socketPath, QObject *parent)
    : SingleInstanceGuard(std::move(socketPath), ::getuid(), parent)
{}

SingleInstanceGuard::SingleInstanceGuard(QString socketPath, uid_t trustedUid, QObject *parent)
    : QObject(parent),
      m_key(std::move(socketPath)),
      m_trustedUid(trustedUid)
{}

bool SingleInstanceGuard::isPrivateFolder(const QString &path, uid_t uid)
{
    struct stat st {};
    // lstat does not follow a link, so a symbolic link to a private folder fails the directory
    // test below.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The mask covers all group and other bits: mode 0700 passes, while 0750 leaves 050 and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

QString SingleInstanceGuard::runtimeFolder()
{
    const uid_t uid = ::getuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime, uid))
        return runtime;
    if (!runtime.isEmpty())
        qCWarning(lcInstance).noquote() << "XDG_RUNTIME_DIR" << runtime
                                        << "is not a private folder of this user; not using it";
    // The user id in the name keeps users who share one temporary folder apart; user 1000 gets
    // "vesk-1000" there.
    const QString candidates[] = {
        QDir::tempPath() + QStringLiteral("/vesk-%1").arg(uid),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vesk-run"),
    };
    for (const QString &folder : candidates) {
        // A folder that someone else made first is refused by the check, never tightened.
        if (!QFileInfo::exists(folder))
            PrivateFiles::ensureFolder(folder);
        // Checked after creation too, so a folder that could not be made is refused like a foreign
        // one.
        if (isPrivateFolder(folder, uid))
            return folder;
        qCWarning(lcInstance).noquote() << folder << "is not a private folder of this user; not using it";
    }
    return {};
}

QString SingleInstanceGuard::defaultKey()
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Each configuration path gets its own socket name, and 16 hex digits keep it short however
    // long that path is, which matters because Unix socket paths have a small length limit. The
    // path contains the application's name, so that must be set before this runs.
    const QByteArray profile = QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/vesk-%1.socket").arg(QString::fromLatin1(profile));
}

std::optional<uid_t> SingleInstanceGuard::peerUid(const QLocalSocket &socket)
{
    // The kernel fills in these credentials, so they do not depend on anything the peer sends.
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool SingleInstanceGuard::claim() { return claim(Request{}); }

// True means that this process should go on running, not that it holds the socket: it is also
// returned when there is no key or when listening fails.
bool SingleInstanceGuard::claim(const Request &request)
{
    if (m_key.isEmpty()) {
        qCWarning(lcInstance)
            << "no private folder for the single-instance socket; later starts will open another window";
        return true;
    }
    // After a crash the leftover file refuses the connection, giving None; listen() then fails
    // because the name exists, the second attempt to signal gives None again, and only then is the
    // file removed and listen() repeated.
    switch (signalRunningInstance(request)) {
    case Peer::Asked:
        return false;
    case Peer::Foreign:
        // Only the user and root can put a file into a private folder; either way it is
        // not this user's program.
        QLocalServer::removeServer(m_key);
        break;
    case Peer::None:
        break;
    }
    if (listen())
        return true;
    // Another start took the name meanwhile, or a crashed run left it behind.
    if (signalRunningInstance(request) == Peer::Asked)
        return false;
    // Reached only when the second attempt found no instance of this user, so a running one keeps
    // its socket.
    QLocalServer::removeServer(m_key);
    if (!listen())
        qCWarning(lcInstance) << "cannot take the single-instance socket; later starts will open another window";
    return true;
}

SingleInstanceGuard::Peer SingleInstanceGuard::signalRunningInstance(const Request &request)
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    // Blocks for up to a second; a timeout counts as no instance, like a missing socket.
    if (!socket.waitForConnected(1000))
        return Peer::None;
    const std::optional<uid_t> peer = peerUid(socket);
    // An empty optional never equals a user id, so a peer whose credentials cannot be read is
    // treated as foreign.
    if (peer != m_trustedUid) {
        qCWarning(lcInstance).noquote() << "🪟 [Vesk] the single-instance socket is held by"
                                        << (peer ? QStringLiteral("user %1").arg(*peer)
                                                 : QStringLiteral("an unknown user"))
                                        << "; ignoring it";
        socket.abort();
        return Peer::Foreign;
    }
    socket.write(encode(request));
    // The waits do the writing themselves, so no event loop is needed this early. The loop ends
    // when everything is written or a wait fails.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {}
    socket.disconnectFromServer();
    // The disconnect may already be complete, and then there is nothing to wait for.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    qCInfo(lcInstance).noquote() << "🪟 [Vesk] already running; asked it to show its window"
                                 << (request.links.isEmpty()
                                         ? QString()
                                         : QStringLiteral("and open %1 link(s)").arg(request.links.size()));
    return Peer::Asked;
}

bool SingleInstanceGuard::listen()
{
    // claim() can call this twice; the server is made once, so newConnection is connected once as
    // well.
    if (!m_server) {
        m_server = new QLocalServer(this);
        // Has to be set before listening, since it decides the access rights the socket is created
        // with.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::accept);
    }
    return m_server->listen(m_key);
}

void SingleInstanceGuard::accept()
{
    // Takes every waiting connection, as several may have queued up before this slot runs.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUid(*socket) != m_trustedUid) {
            qCWarning(lcInstance) << "a process of another user asked to show the window; refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // An entry here marks a socket whose request is still incomplete; read() ignores sockets
        // without one.
        m_pending.insert(socket, {});
        // Clears the entry of a peer that left before finishing its line. The pointer serves only
        // as a key here and is not dereferenced.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are read now.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstanceGuard::read(QLocalSocket *socket)
{
    auto found = m_pending.find(socket);
    // One request per connection: whatever follows it, or follows a dropped one, is read and
    // thrown away.
    if (found == m_pending.end()) {
        socket->readAll();
        return;
    }
    // Reads at most one byte past the limit, enough to tell that a request is too long without
    // buffering more. With 262000 bytes held, at most 145 more are taken.
    found->append(socket->read(kMaxRequestBytes + 1 - found->size()));
    const qsizetype end = found->indexOf('\n');
    if (end < 0) {
        if (found->size() > kMaxRequestBytes) {
            qCWarning(lcInstance) << "a later start sent a request over" << kMaxRequestBytes << "bytes; dropped";
            m_pending.erase(found);
            socket->abort();
        }
        return;
    }
    const std::optional<Request> request = decode(found->left(end));
    // Done only after decoding, because found refers to the buffer inside the hash.
    m_pending.erase(found);
    socket->disconnectFromServer();
    if (!request) {
        qCWarning(lcInstance) << "a later start sent a request that is not one; ignored";
        return;
    }
    emit activationRequested();
    emit requested(*request);
}
