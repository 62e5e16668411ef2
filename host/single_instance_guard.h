#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// One running program per user and profile: a later start asks the running one to show
// its window and ends. The socket lives in a folder that only the user can enter, and
// each side checks that the other runs as the same user; a socket of anyone else is
// ignored and taken over.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // socketPath: where the running program listens; trustedUid: the only user whose
    // programs may ask it to show, or answer its own request (the current user).
    explicit SingleInstanceGuard(QString socketPath, QObject *parent = nullptr);
    SingleInstanceGuard(QString socketPath, uid_t trustedUid, QObject *parent = nullptr);

    // The socket for the current user and configuration directory, in runtimeFolder();
    // empty when there is no private folder for it.
    static QString defaultKey();
    // $XDG_RUNTIME_DIR when it is a folder of this user's that no one else may enter, else
    // a private folder of the user's own under the temporary folder, else under the cache
    // folder. Empty when none can be had.
    static QString runtimeFolder();
    // A folder (not a link) owned by the user, with no access for group or others.
    static bool isPrivateFolder(const QString &path, uid_t uid);
    // The user id of the process at the other end of a connected local socket.
    static std::optional<uid_t> peerUid(const QLocalSocket &socket);

    // True when this process is the one that runs; false when another of the same user runs
    // and has been asked to show its window.
    bool claim();
    const QString &key() const { return m_key; }

signals:
    void activationRequested();

private:
    enum class Peer { None, Asked, Foreign };
    Peer signalRunningInstance();
    bool listen();
    void accept();

    QString m_key;
    uid_t m_trustedUid;
    QLocalServer *m_server = nullptr;
};
