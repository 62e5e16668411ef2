/*
 * Keeps one session per client and routes each TDLib update to the store that holds its kind of
 * object. of() makes or replaces the session, ingest() fills the stores by way of a table keyed by
 * update type, and the stores send their own lookups back through query(), which is bound to the
 * session's client id. Sender names and photos are then read out of the user and chat stores.
 */
#include "account_session.h"

#include "json_helpers.h"
#include "td_client.h"
#include "td_json_safe.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

enum class Feed { User, UserStatus, Chat, BasicGroup, Supergroup, File, StickerSet, InstalledStickerSets };

const QHash<QString, Feed> &feeds()
{
    static const QHash<QString, Feed> table = [] {
        QHash<QString, Feed> t{
            {u"updateUser"_s, Feed::User},
            {u"updateUserStatus"_s, Feed::UserStatus},
            {u"updateBasicGroup"_s, Feed::BasicGroup},
            {u"updateSupergroup"_s, Feed::Supergroup},
            {u"updateFile"_s, Feed::File},
            {u"updateStickerSet"_s, Feed::StickerSet},
            {u"updateInstalledStickerSets"_s, Feed::InstalledStickerSets},
        };
        // The chat types come from the store's own list, so a type added there is routed here as
        // well. insert() replaces an equal key, so the chat store would win a type that is also
        // listed above.
        for (const QString &type : ChatStore::updateTypes())
            t.insert(type, Feed::Chat);
        return t;
    }();
    return table;
}

// The session of each client, owned by the client (its child).
QHash<const TdClient *, QPointer<AccountSession>> &sessions()
{
    static QHash<const TdClient *, QPointer<AccountSession>> table;
    return table;
}

} // namespace

AccountSession &AccountSession::of(TdClient &client)
{
    QPointer<AccountSession> &slot = sessions()[&client];
    // A session for client id 1 no longer matches once activeClientId() gives 2, and is replaced
    // below. References handed out earlier end with it, so call of() again after an account
    // change.
    if (slot && slot->clientId() == client.activeClientId())
        return *slot;
    delete slot.data();
    // QObject emits destroyed before it deletes its children, so the session, as the connection's
    // context, is still there to have its entry removed. A replaced session takes its connection
    // with it.
    slot = new AccountSession(client, client.activeClientId(), &client);
    // The entry goes with the client.
    connect(&client, &QObject::destroyed, slot.data(), [key = &client] { sessions().remove(key); });
    return *slot;
}

void AccountSession::drop(TdClient &client)
{
    const auto it = sessions().find(&client);
    if (it == sessions().end())
        return;
    delete it->data();
    sessions().erase(it);
}

std::optional<TdSenderRef> TdSenderRef::from(const QJsonObject &sender)
{
    const QString type = TdText::type(sender);
    if (type == u"messageSenderUser") {
        if (const auto id = TdJson::integer(sender, "user_id"_L1))
            return TdSenderRef{true, *id};
    } else if (type == u"messageSenderChat") {
        if (const auto id = TdJson::integer(sender, "chat_id"_L1))
            return TdSenderRef{false, *id};
    }
    return std::nullopt;
}

// The stores' callbacks pass no limit, so their lookups wait for kLookupLimit at most.
AccountSession::AccountSession(TdClient &client, int clientId, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_clientId(clientId),
      m_users([this](QJsonObject r) { return query(std::move(r)); }),
      m_chats([this](QJsonObject r) { return query(std::move(r)); }),
      m_basicGroups([this](QJsonObject r) { return query(std::move(r)); }),
      m_supergroups([this](QJsonObject r) { return query(std::move(r)); }),
      m_files([this](QJsonObject r) { return query(std::move(r)); }),
      m_stickerSets([this](QJsonObject r) { return query(std::move(r)); })
{}

AccountSession::~AccountSession() = default;

QCoro::Task<QJsonObject> AccountSession::query(QJsonObject request, std::chrono::milliseconds limit)
{
    // Uses the stored id, not the active one, so a lookup goes to this account even after a
    // switch.
    return m_client.queryToWithin(std::move(request), m_clientId, limit);
}

std::optional<TdSender> AccountSession::cachedSender(const TdSenderRef &ref) const
{
    if (ref.isUser) {
        const TdUser *user = m_users.find(ref.id);
        if (!user)
            return std::nullopt;
        return TdSender{ref, user->name, user->photo};
    }
    const TdChat *chat = m_chats.find(ref.id);
    // The title is checked in the raw object, so a chat held without one gives nothing instead of
    // a nameless sender.
    if (!chat || !TdText::str(chat->object, "title"_L1))
        return std::nullopt;
    return TdSender{ref, chat->title, chat->photo};
}

QCoro::Task<std::optional<TdSender>> AccountSession::sender(TdSenderRef ref)
{
    if (std::optional<TdSender> known = cachedSender(ref))
        co_return known;
    // The session can be destroyed while a lookup is awaited; self must be checked before the
    // stores are touched again.
    QPointer<AccountSession> self(this);
    bool found = false;
    if (ref.isUser)
        found = (co_await m_users.user(ref.id)).has_value();
    else
        found = (co_await m_chats.chat(ref.id)).has_value();
    if (!self || !found)
        co_return std::nullopt;
    // Reads the store again, so a chat that was found but has no title still gives nothing.
    co_return cachedSender(ref);
}

void AccountSession::ingest(const QJsonObject &update, const QString &type)
{
    const auto it = feeds().constFind(type);
    if (it == feeds().cend())
        return;
    // Status, chat and installed-set updates are passed whole; the others are unwrapped first, and
    // one without its inner object is dropped.
    switch (*it) {
    case Feed::User:
        if (const auto user = TdJson::obj(update, "user"_L1))
            m_users.ingestUser(*user);
        break;
    case Feed::UserStatus:
        m_users.ingestStatus(update);
        break;
    case Feed::Chat:
        m_chats.ingestUpdate(update, type);
        break;
    case Feed::BasicGroup:
        if (const auto group = TdJson::obj(update, "basic_group"_L1))
            m_basicGroups.ingest(*group);
        break;
    case Feed::Supergroup:
        if (const auto group = TdJson::obj(update, "supergroup"_L1))
            m_supergroups.ingest(*group);
        break;
    case Feed::File:
        if (const auto file = TdJson::obj(update, "file"_L1))
            m_files.ingest(*file);
        break;
    case Feed::StickerSet:
        if (const auto set = TdJson::obj(update, "sticker_set"_L1))
            m_stickerSets.ingestSet(*set);
        break;
    case Feed::InstalledStickerSets:
        m_stickerSets.ingestInstalled(update);
        break;
    }
}
