/*
 * Carries the composer's actions for one chat to TDLib as JSON requests. Draft changes are
 * gathered in m_sendText and m_draftEntities and reach saveDraftNow() after a pause, while a sent
 * text empties the draft and saves that at once. New messages all pass through sendOutgoing(),
 * which adds the reply and send options; edits, typing and drafts go to the client directly.
 * m_draftGeneration decides which delayed save still counts, and m_lastSavedDraft keeps unchanged
 * drafts from being sent again.
 */
#include "td_composer_target.h"

#include "platform/clock.h"
#include "tdlib/td_client.h"

#include <QDateTime>
#include <QPointer>

TdComposerTarget::TdComposerTarget(TdClient &client, qint64 chatId, QObject *parent)
    : ComposerTarget(parent), m_client(client), m_chatId(chatId)
{
}

void TdComposerTarget::setDraft(const QString &text, const QJsonArray &entities, const QString &sendText)
{
    m_draftText = text;
    m_draftEntities = entities;
    m_sendText = sendText;
    m_draftSavePending = true;
    // Each change starts its own timer and makes the older ones stale. With changes at 0, 200 and
    // 400 ms, the timers end at 750, 950 and 1150 ms, and only the last still finds its generation
    // current and saves.
    saveDraftLater(++m_draftGeneration);
}

QCoro::Task<> TdComposerTarget::saveDraftLater(int generation)
{
    QPointer<TdComposerTarget> self(this);
    co_await Clock::shared().sleep(std::chrono::milliseconds(kDraftSaveDelayMs));
    // The target may have been destroyed during the sleep, so self is tested before any member is
    // read.
    if (!self || generation != m_draftGeneration)
        co_return;
    saveDraftNow();
}

void TdComposerTarget::saveDraftNow()
{
    m_draftSavePending = false;
    QJsonObject request{{"@type", "setChatDraftMessage"}, {"chat_id", m_chatId}};
    // setChatDraftMessage without a draft_message removes the chat's draft. It is sent only if a
    // non-empty draft was saved before, so clearing an already empty field costs no request.
    if (isBlankText(m_sendText)) {
        if (m_lastSavedDraft.isEmpty())
            return;
        m_lastSavedDraft.clear();
        m_client.send(request);
        return;
    }
    // Only the text of the last save is remembered, so a draft with entities is sent even when its
    // text is equal: the formatting may differ.
    if (m_sendText == m_lastSavedDraft && m_draftEntities.isEmpty())
        return;
    m_lastSavedDraft = m_sendText;
    const FormattedTextPayload text{m_sendText, m_draftEntities};
    request.insert("draft_message",
                   QJsonObject{{"@type", "draftMessage"},
                               {"date", QDateTime::currentSecsSinceEpoch()},
                               {"content", QJsonObject{{"@type", "draftMessageContentText"}, {"text", text.toTdJson()}}}});
    m_client.send(request);
}

void TdComposerTarget::applyRemoteDraft(const QString &text)
{
    if (m_draftSavePending || text == m_lastSavedDraft)
        return;
    // Recorded as already saved, so that saving this same text without entities sends nothing
    // back.
    m_lastSavedDraft = text;
    m_sendText = text;
    m_draftEntities = {};
    setDraftText(text);
}

void TdComposerTarget::sendTyping()
{
    m_client.send({{"@type", "sendChatAction"}, {"chat_id", m_chatId}, {"action", QJsonObject{{"@type", "chatActionTyping"}}}});
}

// The request is taken by value because the reply and options are added to it here.
void TdComposerTarget::sendOutgoing(QJsonObject request)
{
    if (m_replyTarget)
        request.insert("reply_to", QJsonObject{{"@type", "inputMessageReplyToMessage"}, {"message_id", m_replyTarget->id}});
    // Without a star price or a send date the request carries no options object at all.
    if (m_paidMessageStarCount > 0 || m_sendDate) {
        QJsonObject options{{"@type", "messageSendOptions"}};
        if (m_paidMessageStarCount > 0)
            options.insert("paid_message_star_count", m_paidMessageStarCount);
        if (m_sendDate)
            options.insert("scheduling_state",
                           QJsonObject{{"@type", "messageSchedulingStateSendAtDate"}, {"send_date", *m_sendDate}});
        request.insert("options", options);
    }
    // Has to follow the steps above: the reply target and send date must be in the request before
    // the one-shot state is consumed.
    consumeSendState();
    m_client.send(request);
    emit changed();
}

void TdComposerTarget::sendFormatted(const FormattedTextPayload &text)
{
    // Returns before anything is touched, so a blank text loses neither the draft nor the reply.
    if (isBlankText(text.text))
        return;
    // The sent text leaves an empty draft behind at once.
    ++m_draftGeneration;
    m_draftText.clear();
    m_sendText.clear();
    m_draftEntities = {};
    // With the fields now empty, this removes the saved draft, if there was one, before the
    // message goes out.
    saveDraftNow();
    sendOutgoing({{"@type", "sendMessage"},
                  {"chat_id", m_chatId},
                  {"input_message_content", QJsonObject{{"@type", "inputMessageText"}, {"text", text.toTdJson()}}}});
}

void TdComposerTarget::editMessageText(qint64 messageId, const FormattedTextPayload &text)
{
    // Null when the id is not that of the message being edited; such an edit goes out as a text
    // edit and leaves the edit state alone.
    const ChatMessagePtr target = m_editTarget && m_editTarget->id == messageId ? m_editTarget : nullptr;
    const bool caption = target && target->supportsCaptionEdit();
    // A caption may be blank, which removes it, but a text message cannot be edited to nothing.
    if (isBlankText(text.text) && !caption)
        return;
    if (caption) {
        m_client.send({{"@type", "editMessageCaption"}, {"chat_id", m_chatId}, {"message_id", messageId},
                       {"caption", text.toTdJson()}});
    } else {
        m_client.send({{"@type", "editMessageText"},
                       {"chat_id", m_chatId},
                       {"message_id", messageId},
                       {"input_message_content",
                        QJsonObject{{"@type", "inputMessageText"},
                                    {"text", text.toTdJson()},
                                    {"link_preview_options", QJsonObject{{"@type", "linkPreviewOptions"}, {"is_disabled", false}}},
                                    {"clear_draft", false}}}});
    }
    if (target) {
        m_editTarget.reset();
        m_draftKeptForEdit.reset();
        m_draftText.clear();
        emit changed();
    }
}

void TdComposerTarget::sendKeyboardButtonText(const QString &text)
{
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty())
        return;
    // Read before sendOutgoing(), which changes the composer's state and emits changed().
    const bool oneTime = m_replyKeyboard && m_replyKeyboard->oneTime;
    sendOutgoing({{"@type", "sendMessage"},
                  {"chat_id", m_chatId},
                  {"input_message_content",
                   QJsonObject{{"@type", "inputMessageText"}, {"text", FormattedTextPayload{trimmed, {}}.toTdJson()}}}});
    if (oneTime)
        setReplyKeyboard(std::nullopt);
}

// Shows the new sender at once and puts the previous one back if the query throws. The result
// tells whether TDLib accepted the choice.
QCoro::Task<bool> TdComposerTarget::selectMessageSender(MessageSenderOption option)
{
    QPointer<TdComposerTarget> self(this);
    const std::optional<MessageSenderOption> previous = m_selectedSender;
    setSelectedSender(option);
    try {
        const QJsonObject request{{"@type", "setChatMessageSender"}, {"chat_id", m_chatId}, {"message_sender_id", option.sender}};
        co_await m_client.query(request);
        co_return true;
    } catch (const std::exception &) {
    }
    // The target may be gone by the time the query fails; previous lives in the coroutine and
    // stays valid.
    if (self)
        setSelectedSender(previous);
    co_return false;
}

void TdComposerTarget::sendSticker(const StickerStore::Item &sticker)
{
    // The remote id is preferred, and the local file id serves stickers that have none.
    const QJsonObject file = sticker.remoteId ? QJsonObject{{"@type", "inputFileRemote"}, {"id", *sticker.remoteId}}
                                              : QJsonObject{{"@type", "inputFileId"}, {"id", sticker.fileId}};
    sendOutgoing({{"@type", "sendMessage"},
                  {"chat_id", m_chatId},
                  {"input_message_content", QJsonObject{{"@type", "inputMessageSticker"},
                                                        {"sticker", file},
                                                        {"width", sticker.width},
                                                        {"height", sticker.height},
                                                        {"emoji", sticker.emoji}}}});
}
