#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// One running program per user and profile: a later start asks the running one to show
// its window, hands it the links it was given and ends. The socket lives in a folder that only the user can enter, and
// each side checks that the other runs as the same user; a socket of anyone else is
// ignored and taken over.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // What a later start asks of the running one.
    struct Request {
        QStringList links;
        // The desktop's proof that the user started it: the Wayland activation token or the
        // X11 startup id, empty when there was none.
        QString activationToken;
        QString startupId;
        bool operator==(const Request &) const = default;
    };
    // The largest request the running program reads; a longer one is dropped.
    static constexpr qsizetype kMaxRequestBytes = 256 * 1024;

    // One line of JSON; an older running program still finds "show" in it.
    static QByteArray encode(const Request &request);
    // std::nullopt for anything that is not a request of encode's form.
    static std::optional<Request> decode(const QByteArray &line);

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
    // The same, handing the running program this request.
    bool claim(const Request &request);
    const QString &key() const { return m_key; }

signals:
    void activationRequested();
    // With what the later start handed over; follows activationRequested.
    void requested(const SingleInstanceGuard::Request &request);

private:
    enum class Peer { None, Asked, Foreign };
    Peer signalRunningInstance(const Request &request);
    bool listen();
    void accept();
    void read(QLocalSocket *socket);

    QString m_key;
    uid_t m_trustedUid;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_pending;
};
Q_DECLARE_METATYPE(SingleInstanceGuard::Request)
