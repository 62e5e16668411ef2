#include "single_instance_guard.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "vesk.host.instance")

namespace {
const QByteArray kShowRequest = "show\n";
}

SingleInstanceGuard::SingleInstanceGuard(QString key, QObject *parent) : QObject(parent), m_key(std::move(key)) {}

QString SingleInstanceGuard::defaultKey()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QByteArray profile = QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("vesk-%1-%2").arg(getuid()).arg(QString::fromLatin1(profile));
}

bool SingleInstanceGuard::claim()
{
    if (signalRunningInstance())
        return false;
    if (listen())
        return true;
    // Another start took the name meanwhile, or a crashed run left it behind.
    if (signalRunningInstance())
        return false;
    QLocalServer::removeServer(m_key);
    if (!listen())
        qCWarning(lcInstance) << "cannot take the single-instance name; later starts will open another window";
    return true;
}

bool SingleInstanceGuard::signalRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    qCInfo(lcInstance).noquote() << "🪟 [Vesk] already running; asked it to show its window";
    return true;
}

bool SingleInstanceGuard::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    if (socket->readAll().contains(kShowRequest.trimmed()))
                        emit activationRequested();
                });
            }
        });
    }
    return m_server->listen(m_key);
}
