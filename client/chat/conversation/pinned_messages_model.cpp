/*
 * Fetches a chat's pinned messages from TDLib, turns them into card rows and finds out which of
 * them may be unpinned. load() starts loadTask, which resolves the senders, fills m_messages
 * through rowFor and hands the ids without a known permission to checkUnpin. unpin() takes a card
 * out first and lets unpinTask put it back after a refusal. These coroutines run on after the call
 * that started them, so each carries the generation it began with and compares it with
 * m_generation after waiting.
 */
#include "pinned_messages_model.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "tdlib/account_session.h"
#include "tdlib/td_client.h"

using namespace Qt::StringLiterals;

PinnedMessagesModel::PinnedMessagesModel(QObject *parent) : QObject(parent) {}

PinnedMessagesModel::~PinnedMessagesModel() = default;

// The open chat's client comes first, then the one from setClient, then the engine's. m_chat is a
// QPointer, so once the chat model is destroyed the choice falls to the other two.
TdClient *PinnedMessagesModel::client() const
{
    if (m_chat)
        return m_chat->tdClient();
    return m_client ? m_client : ClientContext::of(this);
}

void PinnedMessagesModel::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    // A null chat leaves the id, title and cards as they were; the cards are cleared in setChatId,
    // when the id differs.
    m_chat = chat;
    if (chat) {
        setTitle(chat->title());
        setChatId(chat->chatId());
    }
    emit chatChanged();
}

void PinnedMessagesModel::setChatId(qint64 chatId)
{
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    ++m_generation;
    m_unknownSenders.clear();
    // Permissions are keyed by message id alone, and TDLib message ids are unique only within one
    // chat, so they must go with the old chat.
    m_canUnpin.clear();
    m_messages.clear();
    emit chatChanged();
}

void PinnedMessagesModel::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit chatChanged();
}

void PinnedMessagesModel::load()
{
    if (m_chatId && client())
        detachTask(loadTask(m_generation));
}

MessageSheetRow PinnedMessagesModel::rowFor(const ChatMessagePtr &message) const
{
    // The chat's title and photo 0 are the defaults, kept when the message has no sender id or the
    // sender is not known yet.
    MessageSheetRow row{message, m_title, 0, SheetTexts::oneLine(message->text), {}, false};
    TdClient *td = client();
    if (message->senderId && td) {
        if (const auto sender = knownSheetSender(AccountSession::of(*td), *message->senderId, m_title)) {
            row.name = sender->name;
            row.photoFileId = sender->photoFileId;
        }
    }
    row.subtitle = telegramText(u"pinnedMessagesSentBy"_s,
                                {{u"value1"_s, DateText::listLabelAt(message->date, QDateTime::currentDateTime())}});
    // False until checkUnpin has answered; a reload finds the earlier answer here and keeps it.
    row.actionAllowed = m_canUnpin.value(message->id, false);
    return row;
}

QCoro::Task<> PinnedMessagesModel::loadTask(quint64 generation)
{
    // The model may be destroyed while a request is waiting, so self is tested before any member
    // is touched again.
    QPointer<PinnedMessagesModel> self(this);
    ++m_running;
    m_loading = true;
    emit changed();
    const QJsonObject request = chatSearchRequest(m_chatId, QString(), kLimit, u"searchMessagesFilterPinned"_s);
    const ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
    if (!self)
        co_return;
    QList<ChatMessagePtr> found;
    if (answer && generation == m_generation) {
        found = sheetMessages(*answer.value);
        // The lookups run one after another before any row is built, because rowFor itself does
        // not wait for a sender.
        for (const ChatMessagePtr &m : std::as_const(found)) {
            if (!m->senderId || m_unknownSenders.contains(*m->senderId) || !client())
                continue;
            const qint64 senderId = *m->senderId;
            const std::optional<SheetSender> sender
                = co_await resolveSheetSender(&AccountSession::of(*client()), senderId, m_title);
            if (!self)
                co_return;
            // A failed lookup is not asked again while the page is open.
            if (!sender)
                m_unknownSenders.insert(senderId);
        }
    }
    --m_running;
    if (generation != m_generation)
        co_return;
    if (answer) {
        QList<MessageSheetRow> rows;
        QList<qint64> unknown;
        for (const ChatMessagePtr &m : std::as_const(found)) {
            rows.append(rowFor(m));
            if (!m_canUnpin.contains(m->id))
                unknown.append(m->id);
        }
        m_messages.setRows(rows);
        // Started after setRows, since checkUnpin writes each answer into the row already in the
        // list.
        detachTask(checkUnpin(generation, unknown));
    }
    m_loading = m_running > 0;
    emit changed();
}

QCoro::Task<> PinnedMessagesModel::checkUnpin(quint64 generation, QList<qint64> ids)
{
    QPointer<PinnedMessagesModel> self(this);
    for (qint64 id : ids) {
        const QJsonObject request{
            {u"@type"_s, u"getMessageProperties"_s}, {u"chat_id"_s, m_chatId}, {u"message_id"_s, id}};
        const ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
        if (!self || generation != m_generation)
            co_return;
        // A failed request or a missing field counts as not allowed, and the stored answer is not
        // asked for again until the chat changes.
        const bool allowed = answer && answer.value->value("can_be_pinned"_L1).toBool();
        m_canUnpin.insert(id, allowed);
        m_messages.setActionAllowed(id, allowed);
    }
}

void PinnedMessagesModel::unpin(qint64 messageId)
{
    const int position = m_messages.rowOf(messageId);
    if (position < 0 || !m_messages.rows().at(position).actionAllowed)
        return;
    // Copied before the list changes, so that unpinTask holds the row it may have to put back.
    const MessageSheetRow row = m_messages.rows().at(position);
    QList<MessageSheetRow> rest = m_messages.rows();
    rest.removeAt(position);
    m_messages.setRows(rest);
    detachTask(unpinTask(m_generation, row, position));
}

QCoro::Task<> PinnedMessagesModel::unpinTask(quint64 generation, MessageSheetRow row, int position)
{
    QPointer<PinnedMessagesModel> self(this);
    const QJsonObject request{
        {u"@type"_s, u"unpinChatMessage"_s}, {u"chat_id"_s, m_chatId}, {u"message_id"_s, row.message->id}};
    const ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
    // Success needs no further work, as the card is already gone.
    if (!self || generation != m_generation || answer)
        co_return;
    // Refused: the card comes back where it was.
    if (m_messages.rowOf(row.message->id) < 0) {
        // The list may have shrunk meanwhile, so the place is capped: a card taken from position 4
        // goes in at 2 when two rows are left.
        QList<MessageSheetRow> rows = m_messages.rows();
        rows.insert(std::min<qsizetype>(position, rows.size()), row);
        m_messages.setRows(rows);
    }
    emit toastRequested(AppStrings::t(u"chatTodoUnsetFailed"_s, {{u"value1"_s, answer.error}}));
}

void PinnedMessagesModel::openMessage(qint64 messageId)
{
    if (m_messages.rowOf(messageId) >= 0)
        emit openMessageRequested(m_chatId, messageId);
}

ChatMessagePtr PinnedMessagesModel::message(qint64 messageId) const
{
    const MessageSheetRow *row = m_messages.rowById(messageId);
    return row ? row->message : nullptr;
}

void PinnedMessagesModel::openMedia(qint64 messageId)
{
    const MessageSheetRow *row = m_messages.rowById(messageId);
    if (!row)
        return;
    const ChatMessage &m = *row->message;
    // A message with both a video and an image opens the video; one with neither emits nothing.
    if (m.video)
        emit openVideoRequested(m.id, m.video->id);
    else if (m.image)
        emit openImageRequested(m.id, m.image->id);
}
