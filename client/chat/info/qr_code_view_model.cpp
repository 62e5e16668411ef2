/*
 * Finds the text for a QR code, and the name and photo beside it, by asking TDLib in one coroutine
 * started by load(). A chat id of 0 leads to loadUser(), any other to loadGroup(). Both end in
 * finish(), which stores the link and announces it together with the username and photo id set on
 * the way. A failed first request also ends there, with an empty name and link, so loaded turns
 * true either way. After each wait a QPointer tells whether the object still exists; if not, the
 * coroutine leaves without touching a member.
 */
#include "qr_code_view_model.h"

#include "chat/conversation/chat_request.h"
#include "components/client_context.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

using namespace Qt::StringLiterals;

namespace {

QString publicLink(const QString &username) { return QString::fromLatin1(QrCodeViewModel::kPublicLinkBase) + username; }

QString editableUsername(const QJsonObject &object)
{
    return TdJson::str(TdJson::obj(object, "usernames"_L1).value_or(QJsonObject()), "editable_username"_L1)
        .value_or(QString());
}

QString inviteLinkOf(const QJsonObject &fullInfo)
{
    return TdJson::str(TdJson::obj(fullInfo, "invite_link"_L1).value_or(QJsonObject()), "invite_link"_L1)
        .value_or(QString());
}

} // namespace

QrCodeViewModel::QrCodeViewModel(QObject *parent) : QrCodeViewModel(nullptr, 0, false, QString(), parent) {}

QrCodeViewModel::QrCodeViewModel(TdClient *client, qint64 chatId, bool isGroup, QString name, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId),
      m_isGroup(isGroup),
      m_name(std::move(name))
{}

QrCodeViewModel::~QrCodeViewModel() = default;

TdClient *QrCodeViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void QrCodeViewModel::setChatId(qint64 chatId)
{
    // Once load() has run, the choice between user and group is made, so a later id is dropped
    // without a signal.
    if (m_chatId == chatId || m_started)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void QrCodeViewModel::setIsGroup(bool isGroup)
{
    if (m_isGroup == isGroup)
        return;
    m_isGroup = isGroup;
    emit isGroupChanged();
}

void QrCodeViewModel::setName(const QString &name)
{
    // After loading, the name stands as it is and the opener can't overwrite it. While the
    // requests still run, a write gets through.
    if (m_name == name || m_loaded)
        return;
    m_name = name;
    emit nameChanged();
}

void QrCodeViewModel::load()
{
    // The exchange returns the old flag: the first call sees false and goes on, later ones see
    // true and return. The flag is not reset, so a failed load is not repeated on the same object.
    if (std::exchange(m_started, true))
        return;
    detachTask(m_chatId ? loadGroup() : loadUser());
}

// An empty name means that none was found and keeps the opener's. The username and photo id must
// be set before this call, because loadedChanged is their only signal.
void QrCodeViewModel::finish(const QString &name, const QString &link)
{
    if (!name.isEmpty() && name != m_name) {
        m_name = name;
        emit nameChanged();
    }
    m_link = link;
    m_loaded = true;
    emit loadedChanged();
}

QCoro::Task<> QrCodeViewModel::loadUser()
{
    QPointer<QrCodeViewModel> self(this);
    const QJsonObject getMe{{u"@type"_s, u"getMe"_s}};
    const ChatAnswer me = co_await askChat(client(), getMe, kRequestLimit);
    if (!self)
        co_return;
    if (!me) {
        finish(QString(), QString());
        co_return;
    }
    // Kept for the last resort below, where the link is built from the id alone.
    const std::optional<qint64> id = TdJson::integer(*me.value, "id"_L1);
    m_username = editableUsername(*me.value);
    if (const auto photo = TDParse::smallPhoto(TdJson::obj(*me.value, "profile_photo"_L1)))
        m_photoFileId = photo->id;
    QString link;
    if (!m_username.isEmpty()) {
        link = publicLink(m_username);
    } else {
        const QJsonObject getLink{{u"@type"_s, u"getUserLink"_s}};
        const ChatAnswer answer = co_await askChat(client(), getLink, kRequestLimit);
        if (!self)
            co_return;
        if (answer)
            link = TdJson::str(*answer.value, "url"_L1).value_or(QString());
        if (link.isEmpty() && id)
            link = u"tg://user?id="_s + QString::number(*id);
    }
    finish(TDParse::userName(*me.value), link);
}

QCoro::Task<> QrCodeViewModel::loadGroup()
{
    QPointer<QrCodeViewModel> self(this);
    const QJsonObject getChat{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_chatId}};
    const ChatAnswer chat = co_await askChat(client(), getChat, kRequestLimit);
    if (!self)
        co_return;
    if (!chat) {
        finish(QString(), QString());
        co_return;
    }
    if (const auto photo = TDParse::smallPhoto(TdJson::obj(*chat.value, "photo"_L1)))
        m_photoFileId = photo->id;
    const QJsonObject type = TdJson::obj(*chat.value, "type"_L1).value_or(QJsonObject());
    const QString kind = type.value(u"@type"_s).toString();
    QString link;
    if (kind == u"chatTypeSupergroup") {
        const qint64 id = TdJson::integer(type, "supergroup_id"_L1).value_or(0);
        const QJsonObject getGroup{{u"@type"_s, u"getSupergroup"_s}, {u"supergroup_id"_s, id}};
        const ChatAnswer group = co_await askChat(client(), getGroup, kRequestLimit);
        if (!self)
            co_return;
        // An empty username can mean that the request failed or that the group has none. The test
        // of group below tells them apart: just an answered request goes on to the invite link.
        const QString username = group ? editableUsername(*group.value) : QString();
        if (!username.isEmpty()) {
            link = publicLink(username);
        } else if (group) {
            const QJsonObject getFull{{u"@type"_s, u"getSupergroupFullInfo"_s}, {u"supergroup_id"_s, id}};
            const ChatAnswer full = co_await askChat(client(), getFull, kRequestLimit);
            if (!self)
                co_return;
            if (full)
                link = inviteLinkOf(*full.value);
        }
    } else if (kind == u"chatTypeBasicGroup") {
        const qint64 id = TdJson::integer(type, "basic_group_id"_L1).value_or(0);
        const QJsonObject getFull{{u"@type"_s, u"getBasicGroupFullInfo"_s}, {u"basic_group_id"_s, id}};
        const ChatAnswer full = co_await askChat(client(), getFull, kRequestLimit);
        if (!self)
            co_return;
        if (full)
            link = inviteLinkOf(*full.value);
    }
    // A chat of another type, or one without any link, also arrives here and still gets its title,
    // with an empty link.
    finish(TdJson::str(*chat.value, "title"_L1).value_or(QString()), link);
}
