/*
 * Saves a message to the read-later list and mirrors the list's unread count for QML. A save takes
 * the message from the conversation's view model when that one shows the chat, otherwise a
 * coroutine asks TDLib for it. Both paths end in the store's add and then in finish, which shows
 * the toast and emits the outcome. The count flows the other way: the store's changed signal leads
 * to a recount, announced only when the number differs.
 */
#include "read_later_actions.h"

#include "chat/conversation/chat_view_model.h"
#include "components/client_context.h"
#include "components/toast.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "read_later_store.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcReadLater)

using namespace Qt::StringLiterals;

ReadLaterActions::ReadLaterActions(QObject *parent) : ReadLaterActions(nullptr, parent) {}

ReadLaterActions::ReadLaterActions(ReadLaterStore *store, QObject *parent) : QObject(parent), m_store(store)
{
    // Only the shared store is bound here, and only while it is unbound, because initialize
    // reloads the list; a store passed in is used as it comes.
    if (!m_store && !ReadLaterStore::shared().isInitialized())
        ReadLaterStore::shared().initialize(Preferences::shared());
    // initialize loads without emitting changed, so the first count has to be read here.
    m_unread = this->store().unreadCount();
    connect(&this->store(), &ReadLaterStore::changed, this, [this] {
        const int unread = this->store().unreadCount();
        if (unread == m_unread)
            return;
        m_unread = unread;
        emit unreadCountChanged();
    });
}

ReadLaterStore &ReadLaterActions::store() const { return m_store ? *m_store : ReadLaterStore::shared(); }

int ReadLaterActions::unreadCount() const { return m_unread; }

void ReadLaterActions::save(QQuickItem *context, ChatViewModel *chat, qint64 chatId, qint64 messageId)
{
    // With no view model, or one showing another chat, the title stays empty and the message null,
    // which sends the save to TDLib.
    const QString title = chat && chat->chatId() == chatId ? chat->title() : QString();
    const ChatMessagePtr message = chat && chat->chatId() == chatId ? chat->messageById(messageId) : nullptr;
    if (message) {
        finish(context, store().add(ReadLaterItem::fromMessage(chatId, title, *message, Clock::shared().nowMs())));
        return;
    }
    fetchAndSave(context, chatId, messageId, title);
}

QCoro::Task<> ReadLaterActions::fetchAndSave(QPointer<QQuickItem> context, qint64 chatId, qint64 messageId,
                                             QString title)
{
    // This object can be destroyed while a query is awaited, so self is checked before members are
    // used again.
    QPointer<ReadLaterActions> self(this);
    TdClient *client = ClientContext::of(context ? static_cast<QObject *>(context) : this);
    if (!client)
        co_return;
    ChatMessagePtr message;
    try {
        const QJsonObject request{{"@type", "getMessage"}, {"chat_id", chatId}, {"message_id", messageId}};
        const QJsonObject answer = co_await client->query(request);
        message = TDParse::message(answer);
        // If this second query throws, message is already set, so the item is still saved, with an
        // empty title.
        if (title.isEmpty()) {
            const QJsonObject chatRequest{{"@type", "getChat"}, {"chat_id", chatId}};
            const QJsonObject chat = co_await client->query(chatRequest);
            title = chat.value("title"_L1).toString();
        }
    } catch (const std::exception &error) {
        qCInfo(lcReadLater) << "the message to save was not found:" << error.what();
    }
    if (!self)
        co_return;
    if (!message) {
        if (context)
            showToast(context, u"composerFeatureUnavailable"_s);
        co_return;
    }
    finish(context, store().add(ReadLaterItem::fromMessage(chatId, title, *message, Clock::shared().nowMs())));
}

void ReadLaterActions::finish(QQuickItem *context, bool added)
{
    const QString key = added ? u"readLaterAdded"_s : u"readLaterAlreadyAdded"_s;
    if (context)
        showToast(context, key);
    emit saved(key);
}
