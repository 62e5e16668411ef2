#pragma once

#include "td_entity_cache.h"
#include "td_file_ref.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// A chat as TDLib last described it: the fields the screens read, and the whole "chat"
// object with every update applied to it.
struct TdChat {
    qint64 id = 0;
    QString title;
    std::optional<TdFileRef> photo;
    // "chatTypePrivate", "chatTypeBasicGroup", "chatTypeSupergroup" or "chatTypeSecret".
    QString type;
    std::optional<qint64> userId; // private and secret chats
    std::optional<qint64> basicGroupId;
    std::optional<qint64> supergroupId;
    bool isChannel = false;
    QJsonObject object;

    // From a TDLib "chat"; nothing without an id.
    static std::optional<TdChat> from(const QJsonObject &chat);
};

// The account's chats: fed by updateNewChat and every updateChat* that changes a field of
// the chat, asked of TDLib on a miss.
class ChatStore : public QObject {
    Q_OBJECT
public:
    // What an update changed.
    enum class Change {
        Whole, // updateNewChat, or the chat as asked of TDLib
        Title,
        Photo,
        Permissions,
        LastMessage, // with the positions it carries
        Positions, // updateChatPosition
        Lists, // added to or removed from a chat list
        ReadInbox,
        ReadOutbox,
        Unread, // marked as unread, mention, reaction and poll-vote counts
        Draft,
        NotificationSettings,
        Other, // any other field of the chat
    };
    Q_ENUM(Change)
    using Query = TdEntityCache<TdChat>::Query;

    explicit ChatStore(Query query, QObject *parent = nullptr);

    const TdChat *find(qint64 chatId) const { return m_cache.find(chatId); }
    // The chat; on a miss one "getChat" for every caller waiting on that id. Nothing when
    // TDLib does not give it.
    QCoro::Task<std::optional<TdChat>> chat(qint64 chatId);

    // The update types that ingestUpdate takes.
    static QStringList updateTypes();
    // updateNewChat or an updateChat* of updateTypes(); false for an unknown chat or type.
    bool ingestUpdate(const QJsonObject &update, const QString &type);
    // The answer to getChat (a "chat").
    void ingestChat(const QJsonObject &chat);
    // The user read the chat here, before TDLib says so: nothing unread, not marked as
    // unread, read up to the message when it is newer (0: as it was). False for an unknown chat.
    bool applyLocalRead(qint64 chatId, qint64 lastReadInboxMessageId);

signals:
    void chatChanged(qint64 chatId, ChatStore::Change change);

private:
    Query m_query;
    TdEntityCache<TdChat> m_cache;
};
