// The draft kept in step with TDLib's chat draft, the reply target, inserted mentions
// and edit mode.
#include "chat_view_model.h"

#include "chat_request.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"

#include <QDateTime>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcConversation)

void ChatViewModel::applyRemoteDraft(const std::optional<QJsonObject> &draft, bool force)
{
    // The user's typing wins over an older remote state, and the echo of our own save
    // changes nothing.
    if (!force && m_draftSavePending)
        return;
    const QString text = TDParse::draftText(draft);
    if (!force && m_lastSavedDraftText && *m_lastSavedDraftText == text)
        return;
    m_draftText = m_draftSendText = text;
    m_draftEntities = {};
    m_draftMentions.clear();
    m_lastSavedDraftText = text;
    if (!force)
        notify();
}

void ChatViewModel::setDraft(const QString &text, const QString &sendText)
{
    setDraft(text, {}, sendText);
}

void ChatViewModel::setDraft(const QString &text, const QJsonArray &entities, const QString &displayText)
{
    m_draftText = text;
    m_draftSendText = displayText.isEmpty() ? text : displayText;
    m_draftEntities = entities;
    m_draftMentions.removeIf([&](const DraftMention &m) { return !text.contains(m.text); });
    scheduleDraftSave();
    notify();
}

void ChatViewModel::scheduleDraftSave()
{
    if (m_disposed)
        return;
    // While editing, the composer holds the edited message, not a draft.
    if (m_editTarget)
        return;
    m_draftSavePending = true;
    ++m_draftSaveGeneration;
    m_draftSaveDeadline = Clock::shared().nowMs() + kDraftSaveDelay.count();
    if (m_draftSaverRunning)
        return;
    m_draftSaverRunning = true;
    detachTask([](QPointer<ChatViewModel> self) -> QCoro::Task<> {
        while (true) {
            const qint64 remaining = self->m_draftSaveDeadline - Clock::shared().nowMs();
            if (remaining <= 0 || !self->m_draftSavePending)
                break;
            co_await Clock::shared().sleep(std::chrono::milliseconds(remaining));
            if (!self)
                co_return;
        }
        self->m_draftSaverRunning = false;
        if (!self->m_draftSavePending || self->m_disposed)
            co_return;
        self->m_draftSavePending = false;
        self->saveDraftNow();
    }(QPointer<ChatViewModel>(this)));
}

void ChatViewModel::flushPendingDraftSave()
{
    if (!m_draftSavePending)
        return;
    m_draftSavePending = false;
    ++m_draftSaveGeneration;
    saveDraftNow();
}

void ChatViewModel::saveDraftNow()
{
    if (m_disposed || m_setup.chatId == 0)
        return;
    QJsonObject request{{u"@type"_s, u"setChatDraftMessage"_s}, {u"chat_id"_s, m_setup.chatId}};
    if (m_draftSendText.trimmed().isEmpty()) {
        if (m_lastSavedDraftText && m_lastSavedDraftText->isEmpty())
            return;
        m_lastSavedDraftText = QString();
        request.insert(u"draft_message"_s, QJsonValue::Null);
        m_client->send(request);
        return;
    }
    QJsonArray entities = SendRequests::sanitizedEntities(m_draftSendText, m_draftEntities);
    for (const QJsonValue &v : SendRequests::mentionEntities(m_draftSendText, entities, m_draftMentions))
        entities.append(v);
    // An unchanged plain draft is not written twice; one with entities is.
    if (m_lastSavedDraftText && *m_lastSavedDraftText == m_draftSendText && entities.isEmpty())
        return;
    m_lastSavedDraftText = m_draftSendText;
    const QJsonObject content{{u"@type"_s, u"draftMessageContentText"_s},
                              {u"text"_s, SendRequests::formattedText(m_draftSendText, entities)}};
    request.insert(u"draft_message"_s, QJsonObject{{u"@type"_s, u"draftMessage"_s},
                                                   {u"date"_s, QDateTime::currentSecsSinceEpoch()},
                                                   {u"content"_s, content}});
    m_client->send(request);
}

void ChatViewModel::clearDraft(bool syncRemote)
{
    m_draftText.clear();
    m_draftSendText.clear();
    m_draftEntities = {};
    m_draftMentions.clear();
    m_draftSavePending = false;
    ++m_draftSaveGeneration;
    if (syncRemote)
        saveDraftNow();
}

void ChatViewModel::setReply(ChatMessagePtr message)
{
    if (message && m_editTarget) {
        // Replying ends edit mode; the composer keeps the text it holds.
        m_editTarget.reset();
        m_keptDraft.reset();
    }
    m_replyTarget = message;
    if (message && m_isGroupOrChannel && !message->isOutgoing && message->senderName
        && !message->senderName->trimmed().isEmpty() && message->senderId.value_or(0) > 0)
        insertMentionOf(message->senderName->trimmed(), *message->senderId);
    notify();
}

void ChatViewModel::insertMention(const ChatMessagePtr &message)
{
    if (!message)
        return;
    const QString name = message->senderName.value_or(QString()).trimmed();
    if (name.isEmpty() || message->senderId.value_or(0) <= 0)
        return;
    insertMentionOf(name, *message->senderId);
    notify();
}

void ChatViewModel::insertMentionOf(const QString &name, qint64 userId)
{
    const DraftMention mention{u"@"_s + name, userId};
    if (m_draftMentions.contains(mention))
        return;
    const QString separator = !m_draftText.isEmpty() && !m_draftText.endsWith(u' ') ? u" "_s : QString();
    m_draftText += separator + mention.text + u' ';
    m_draftSendText = m_draftText;
    m_draftEntities = {};
    m_draftMentions.append(mention);
    scheduleDraftSave();
}

void ChatViewModel::setEdit(ChatMessagePtr message)
{
    if (message) {
        m_replyTarget.reset();
        if (!m_editTarget)
            m_keptDraft = KeptDraft{m_draftText, m_draftSendText, m_draftEntities};
        // A pending save of the put-aside draft still goes out; the edited text never does.
        flushPendingDraftSave();
        m_editTarget = message;
        m_draftText = m_draftSendText = message->editableComposerText();
        m_draftEntities = {};
        m_draftMentions.clear();
    } else {
        m_editTarget.reset();
        if (m_keptDraft) {
            m_draftText = m_keptDraft->text;
            m_draftSendText = m_keptDraft->displayText.isEmpty() ? m_keptDraft->text : m_keptDraft->displayText;
            m_draftEntities = m_keptDraft->entities;
        }
        m_keptDraft.reset();
    }
    notify();
}

void ChatViewModel::endEditDroppingKept()
{
    if (!m_editTarget)
        return;
    // Finishing an edit, or sending anything while editing, drops the draft put aside
    // when editing began; the composer starts empty. Only cancelling brings it back.
    m_editTarget.reset();
    m_keptDraft.reset();
    clearDraft(false);
}

ChatViewModel::SendResult ChatViewModel::editMessageText(qint64 messageId, const QString &text, const QJsonArray &entities)
{
    const QString trimmed = text.trimmed();
    const ChatMessagePtr target = m_editTarget && m_editTarget->id == messageId ? m_editTarget : m_byId.value(messageId);
    const bool caption = target && target->supportsCaptionEdit();
    if (trimmed.isEmpty() && !caption)
        return SendResult::empty;
    if (trimmed.size() > (caption ? SendRequests::kCaptionLengthMax : SendRequests::kTextLengthMax))
        return SendResult::tooLong;
    // Entities were made for the untrimmed text: shift them by what trimming cut at the start.
    const qsizetype lead = trimmed.isEmpty() ? 0 : text.indexOf(trimmed.at(0));
    QJsonArray shifted;
    for (const QJsonValue &v : entities) {
        QJsonObject e = v.toObject();
        e.insert(u"offset"_s, e.value("offset"_L1).toInteger() - lead);
        shifted.append(e);
    }
    QJsonArray list = SendRequests::sanitizedEntities(trimmed, shifted);
    for (const QJsonValue &v : SendRequests::mentionEntities(trimmed, list, m_draftMentions))
        list.append(v);
    if (!trimmed.isEmpty()) {
        list = SendRequests::mergeFree(list, SendRequests::missingUsernameMentions(trimmed, list));
        const std::optional<QJsonObject> found =
            m_client->execute({{u"@type"_s, u"getTextEntities"_s}, {u"text"_s, trimmed}});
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
        request = {{u"@type"_s, u"editMessageCaption"_s}, {u"chat_id"_s, m_setup.chatId},
                   {u"message_id"_s, messageId}, {u"caption"_s, formatted}};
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
    if (const ChatMessagePtr record = m_byId.value(messageId)) {
        oldText = record->text;
        oldEdited = record->isEdited;
        patch(record, [&](ChatMessage &m) {
            m.text = trimmed;
            m.isEdited = true;
        });
    }
    detachTask(editAndRollBack(messageId, request, oldText, oldEdited));
    if (m_editTarget && m_editTarget->id == messageId)
        endEditDroppingKept();
    notify();
    return SendResult::sent;
}

QCoro::Task<> ChatViewModel::editAndRollBack(qint64 messageId, QJsonObject request, QString oldText, bool oldEdited)
{
    QPointer<ChatViewModel> self(this);
    const QString newText = request.contains("caption"_L1)
                                ? request.value("caption"_L1)["text"_L1].toString()
                                : request.value("input_message_content"_L1)["text"_L1]["text"_L1].toString();
    try {
        co_await ask(request);
    } catch (const TdError &error) {
        if (!self)
            co_return;
        qCInfo(lcConversation) << "edit refused:" << error.code();
        // Put the old text back unless something newer replaced it meanwhile.
        if (const ChatMessagePtr record = m_byId.value(messageId); record && record->text == newText) {
            patch(record, [&](ChatMessage &m) {
                m.text = oldText;
                m.isEdited = oldEdited;
            });
            notify();
        }
        emit toastRequested(u"chatEditFailed"_s, error.message());
    }
}
