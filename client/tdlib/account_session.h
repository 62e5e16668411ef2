#pragma once

#include "chat_store.h"
#include "file_store.h"
#include "group_stores.h"
#include "sticker_set_store.h"
#include "user_store.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class TdClient;

// Who sent a message: a user, or a chat (a channel or group posting as itself).
struct TdSenderRef {
    bool isUser = true;
    qint64 id = 0;

    // From a TDLib "MessageSender"; nothing for another object or a missing id.
    static std::optional<TdSenderRef> from(const QJsonObject &sender);
    bool operator==(const TdSenderRef &) const = default;
};

// A sender as the screens show it.
struct TdSender {
    TdSenderRef ref;
    QString name;
    std::optional<TdFileRef> photo;
};

// One signed-in account as the screens see it: the stores of its users, chats, groups,
// files and sticker sets, fed from its updates before the router's listeners hear them. Each TdClient has one
// for its active account, made on first use; when another account becomes active the old
// one is dropped (destroyed), so that nothing of one account is seen under another.
// Requests of the stores go to this account's client only.
class AccountSession : public QObject {
    Q_OBJECT
public:
    // How long a store waits for TDLib's answer to a miss.
    static constexpr std::chrono::milliseconds kLookupLimit{15000};

    // The session of the client's active account; made when there is none for it yet.
    static AccountSession &of(TdClient &client);
    // Drops the client's session (TdClient does when its active account changes).
    static void drop(TdClient &client);

    // A session that is not the client's own (of() gives that one); tests feed it by hand.
    AccountSession(TdClient &client, int clientId, QObject *parent = nullptr);
    ~AccountSession() override;

    TdClient &client() const { return m_client; }
    int clientId() const { return m_clientId; }

    UserStore &users() { return m_users; }
    ChatStore &chats() { return m_chats; }
    BasicGroupStore &basicGroups() { return m_basicGroups; }
    SupergroupStore &supergroups() { return m_supergroups; }
    FileStore &files() { return m_files; }
    StickerSetStore &stickerSets() { return m_stickerSets; }

    // A request to this account's client, failed with a TimeoutError past the limit.
    QCoro::Task<QJsonObject> query(QJsonObject request, std::chrono::milliseconds limit = kLookupLimit);

    // A sender's name and photo: a user's name, a chat's title. Nothing for a chat without a
    // title or a sender TDLib does not know.
    std::optional<TdSender> cachedSender(const TdSenderRef &ref) const;
    QCoro::Task<std::optional<TdSender>> sender(TdSenderRef ref);

    // Takes one update of the account into the stores; TdClient calls it for every update
    // before the router delivers it.
    void ingest(const QJsonObject &update, const QString &type);

private:
    TdClient &m_client;
    int m_clientId;
    UserStore m_users;
    ChatStore m_chats;
    BasicGroupStore m_basicGroups;
    SupergroupStore m_supergroups;
    FileStore m_files;
    StickerSetStore m_stickerSets;
};
