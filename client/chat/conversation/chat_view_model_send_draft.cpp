// Editing a message's text: the loaded copy patched at once, rolled back on refusal. The
// draft, reply and edit targets are the draft session's.
#include "chat_view_model.h"

#include "chat_request.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

// Edits the text or caption of a sent message. The new text is checked against the limits, its
// entities are moved to fit the trimmed text and completed with mentions and scanned ones, and one
// of two requests is built. The loaded copy is patched at once and the request runs detached,
// carrying the old values for the way back. The caller thus gets its result before TDLib has
// answered, and a later refusal shows as a toast.
Q_DECLARE_LOGGING_CATEGORY(lcConversation)

ChatViewModel::SendResult ChatViewModel::editMessageText(qint64 messageId, const QString &text,
                                                         const QJsonArray &entities)
{
    const QString trimmed = text.trimmed();
    const ChatMessagePtr editing = m_draft->editTarget();
    // The edit session's own copy comes first because the message may no longer be in the loaded
    // window.
    const ChatMessagePtr target = editing && editing->id == messageId ? editing : m_window->byId(messageId);
    const bool caption = target && target->supportsCaptionEdit();
    // A caption may be emptied, leaving the media alone, but a text message cannot become blank.
    if (trimmed.isEmpty() && !caption)
        return SendResult::empty;
    if (trimmed.size() > (caption ? SendRequests::kCaptionLengthMax : SendRequests::kTextLengthMax))
        return SendResult::tooLong;
    // Entities were made for the untrimmed text: shift them by what trimming cut at the start.
    const qsizetype lead = trimmed.isEmpty() ? 0 : text.indexOf(trimmed.at(0));
    QJsonArray shifted;
    for (const QJsonValue &v : entities) {
        QJsonObject e = v.toObject();
        // For "  hi" the lead is 2, so an entity at offset 2 moves to 0 and covers the same
        // letters.
        e.insert(u"offset"_s, e.value("offset"_L1).toInteger() - lead);
        shifted.append(e);
    }
    QJsonArray list = SendRequests::sanitizedEntities(trimmed, shifted);
    // The range is computed once, before the loop, so appending to list does not change what is
    // being walked.
    for (const QJsonValue &v : SendRequests::mentionEntities(trimmed, list, m_draft->mentions()))
        list.append(v);
    if (!trimmed.isEmpty()) {
        list = SendRequests::mergeFree(list, SendRequests::missingUsernameMentions(trimmed, list));
        const std::optional<QJsonObject> found
            = m_client->execute({{u"@type"_s, u"getTextEntities"_s}, {u"text"_s, trimmed}});
        // The scan is an extra: without a usable answer, the entities gathered so far are sent as
        // they are.
        if (found && found->value("@type"_L1).toString() == u"textEntities") {
            QJsonArray scanned;
            for (const QJsonValue &v : found->value("entities"_L1).toArray())
                if (TdJson::integer(v.toObject(), "length"_L1).value_or(0) >= 1)
                    scanned.append(v);
            list = SendRequests::mergeFree(list, scanned);
        }
    }
    const QJsonObject formatted = SendRequests::formattedText(trimmed, list);
    QJsonObject request;
    if (caption) {
        request = {{u"@type"_s, u"editMessageCaption"_s},
                   {u"chat_id"_s, m_setup.chatId},
                   {u"message_id"_s, messageId},
                   {u"caption"_s, formatted}};
    } else {
        request = {{u"@type"_s, u"editMessageText"_s},
                   {u"chat_id"_s, m_setup.chatId},
                   {u"message_id"_s, messageId},
                   {u"input_message_content"_s,
                    QJsonObject{{u"@type"_s, u"inputMessageText"_s},
                                {u"text"_s, formatted},
                                {u"link_preview_options"_s,
                                 QJsonObject{{u"@type"_s, u"linkPreviewOptions"_s}, {u"is_disabled"_s, false}}},
                                {u"clear_draft"_s, false}}}};
    }
    // The loaded copy shows the new text at once; TDLib's update brings the entities.
    QString oldText;
    bool oldEdited = false;
    // The old values have to be read before the patch overwrites them. A message that is not
    // loaded skips this and keeps the defaults.
    if (const ChatMessagePtr record = m_window->byId(messageId)) {
        oldText = record->text;
        oldEdited = record->isEdited;
        patch(record, [&](ChatMessage &m) {
            m.text = trimmed;
            m.isEdited = true;
        });
    }
    detachTask(editAndRollBack(messageId, request, oldText, oldEdited));
    // Editing some other message by id must not close the edit the user has open.
    if (editing && editing->id == messageId)
        m_draft->endEditDroppingKept();
    notify();
    return SendResult::sent;
}

QCoro::Task<> ChatViewModel::editAndRollBack(qint64 messageId, QJsonObject request, QString oldText, bool oldEdited)
{
    QPointer<ChatViewModel> self(this);
    // Has to be read before the request is moved away below. A caption sits directly in the
    // request, while a text lies one level deeper, inside the input content.
    const QString newText = request.contains("caption"_L1)
        ? request.value("caption"_L1)["text"_L1].toString()
        : request.value("input_message_content"_L1)["text"_L1]["text"_L1].toString();
    try {
        co_await m_actions->edit(messageId, std::move(request), newText, std::move(oldText), oldEdited);
    } catch (const TdError &error) {
        if (!self)
            co_return;
        qCInfo(lcConversation) << "edit refused:" << error.code();
        // The refusal ends here, as nobody awaits this task; the view is refreshed before the
        // toast explains why.
        notify();
        emit toastRequested(u"chatEditFailed"_s, error.message());
    }
}
