/*
 * Fetches a chat's scheduled messages and turns each into a row with its planned time. setChatId
 * empties the list and bumps m_generation but sends no request; load must follow, and it runs
 * reload. cancel runs cancelTask, which ends in the same reload. Both tasks carry the generation
 * they started with and drop their answer once the chat id has changed or the model is gone.
 */
#include "scheduled_messages_model.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

ScheduledMessagesModel::ScheduledMessagesModel(QObject *parent) : QObject(parent) {}

ScheduledMessagesModel::~ScheduledMessagesModel() = default;

TdClient *ScheduledMessagesModel::client() const
{
    if (m_chat)
        return m_chat->tdClient();
    return m_client ? m_client : ClientContext::of(this);
}

void ScheduledMessagesModel::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    m_chat = chat;
    // A null chat keeps the last id and its rows; requests then use the fallback client.
    if (chat) {
        setChatId(chat->chatId());
    }
    emit chatChanged();
}

void ScheduledMessagesModel::setChatId(qint64 chatId)
{
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    ++m_generation;
    // Set before load is called, so the emptied list shows as loading and not as having no
    // messages.
    m_loading = true;
    m_messages.clear();
    emit chatChanged();
    emit changed();
}

void ScheduledMessagesModel::load()
{
    if (m_chatId)
        detachTask(reload(m_generation));
}

QCoro::Task<> ScheduledMessagesModel::reload(quint64 generation)
{
    QPointer<ScheduledMessagesModel> self(this);
    const QJsonObject request{{u"@type"_s, u"getChatScheduledMessages"_s}, {u"chat_id"_s, m_chatId}};
    const ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
    if (!self || generation != m_generation)
        co_return;
    QList<MessageSheetRow> rows;
    if (answer) {
        for (const QJsonObject &raw : TdJson::objects(*answer.value, "messages"_L1).value_or(QList<QJsonObject>())) {
            ChatMessagePtr m = TDParse::message(raw);
            if (!m)
                continue;
            // The planned time; the message's own date is only when it was scheduled.
            qint64 when = m->date;
            // A message waiting for its recipient to come online has a state without send_date, so
            // its own date remains.
            if (const auto state = TdJson::obj(raw, "scheduling_state"_L1))
                when = TdJson::integer(*state, "send_date"_L1).value_or(when);
            rows.append({m, {}, 0, SheetTexts::trimmedOrPlaceholder(m->text), SheetTexts::scheduleLabel(when), true});
        }
    }
    // After a failed request rows is empty, so this clears the list, and loading ends all the
    // same.
    m_messages.setRows(rows);
    m_loading = false;
    emit changed();
}

void ScheduledMessagesModel::cancel(qint64 messageId)
{
    // An id that is not in the list sends no request.
    if (m_messages.rowOf(messageId) >= 0)
        detachTask(cancelTask(m_generation, messageId));
}

QCoro::Task<> ScheduledMessagesModel::cancelTask(quint64 generation, qint64 messageId)
{
    QPointer<ScheduledMessagesModel> self(this);
    const QJsonObject request{{u"@type"_s, u"deleteMessages"_s},
                              {u"chat_id"_s, m_chatId},
                              {u"message_ids"_s, QJsonArray{messageId}},
                              {u"revoke"_s, true}};
    const ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
    if (!self || generation != m_generation)
        co_return;
    emit toastRequested(answer ? AppStrings::t(u"composerScheduleCancelled"_s)
                               : AppStrings::t(u"composerScheduleCancelFailed"_s, {{u"value1"_s, answer.error}}));
    // Reloads after a refusal too, since the message may have been sent or deleted meanwhile.
    co_await reload(generation);
}
