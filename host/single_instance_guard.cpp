#include "single_instance_guard.h"

#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "vesk.host.instance")

namespace {
const QByteArray kShowRequest = "show\n";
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
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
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
    const QString candidates[] = {
        QDir::tempPath() + QStringLiteral("/vesk-%1").arg(uid),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vesk-run"),
    };
    for (const QString &folder : candidates) {
        // A folder that someone else made first is refused by the check, never tightened.
        if (!QFileInfo::exists(folder))
            PrivateFiles::ensureFolder(folder);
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
    const QByteArray profile = QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/vesk-%1.socket").arg(QString::fromLatin1(profile));
}

std::optional<uid_t> SingleInstanceGuard::peerUid(const QLocalSocket &socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool SingleInstanceGuard::claim()
{
    if (m_key.isEmpty()) {
        qCWarning(lcInstance)
            << "no private folder for the single-instance socket; later starts will open another window";
        return true;
    }
    switch (signalRunningInstance()) {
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
    if (signalRunningInstance() == Peer::Asked)
        return false;
    QLocalServer::removeServer(m_key);
    if (!listen())
        qCWarning(lcInstance) << "cannot take the single-instance socket; later starts will open another window";
    return true;
}

SingleInstanceGuard::Peer SingleInstanceGuard::signalRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(1000))
        return Peer::None;
    const std::optional<uid_t> peer = peerUid(socket);
    if (peer != m_trustedUid) {
        qCWarning(lcInstance).noquote() << "🪟 [Vesk] the single-instance socket is held by"
                                        << (peer ? QStringLiteral("user %1").arg(*peer)
                                                 : QStringLiteral("an unknown user"))
                                        << "; ignoring it";
        socket.abort();
        return Peer::Foreign;
    }
    socket.write(kShowRequest);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    qCInfo(lcInstance).noquote() << "🪟 [Vesk] already running; asked it to show its window";
    return Peer::Asked;
}

bool SingleInstanceGuard::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::accept);
    }
    return m_server->listen(m_key);
}

void SingleInstanceGuard::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUid(*socket) != m_trustedUid) {
            qCWarning(lcInstance) << "a process of another user asked to show the window; refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(kShowRequest.trimmed()))
                emit activationRequested();
        });
    }
}
