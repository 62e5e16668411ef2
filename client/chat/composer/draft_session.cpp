/*
 * Keeps the composer text of a chat and writes it to TDLib once typing pauses. Field edits arrive
 * through setText and mark a save pending; one sleeping coroutine waits for the deadline and calls
 * saveNow, which compares the text with m_lastSavedText before sending. The same value lets
 * applyRemote recognise a draft that is merely coming back. Editing a message borrows the text
 * members, so the draft is put aside and scheduleSave does nothing until the edit ends. State is
 * changed first and signalled last, so a slot reads finished values.
 */
#include "draft_session.h"

#include "platform/clock.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

using namespace Qt::StringLiterals;

DraftSession::DraftSession(QObject *parent) : QObject(parent) {}

// A pending save goes to whichever chat is set when it fires, so a caller that switches chats has
// to call flushPendingSave first.
void DraftSession::setChat(TdClient *client, qint64 chatId)
{
    m_client = client;
    m_chatId = chatId;
}

void DraftSession::resetText(const QString &text)
{
    m_text = m_sendText = text;
    m_entities = {};
    m_mentions.clear();
}

void DraftSession::setText(const QString &text, const QJsonArray &entities, const QString &sendText)
{
    m_text = text;
    m_sendText = sendText.isEmpty() ? text : sendText;
    m_entities = entities;
    m_mentions.removeIf([&](const DraftMention &m) { return !text.contains(m.text); });
    scheduleSave();
}

void DraftSession::replaceText(const QString &text)
{
    // An equal text returns early and so keeps its entities and mentions.
    if (m_text == text)
        return;
    resetText(text);
    emit textReplaced();
}

void DraftSession::applyRemote(const std::optional<QJsonObject> &draft, bool force)
{
    if (!force && m_savePending)
        return;
    const QString text = TDParse::draftText(draft);
    if (!force && m_lastSavedText && *m_lastSavedText == text)
        return;
    resetText(text);
    // Remembering the text here keeps the next saveNow from sending an unchanged plain draft back
    // to TDLib.
    m_lastSavedText = text;
    emit textReplaced();
}

void DraftSession::scheduleSave()
{
    // While editing, the field holds the edited message, not a draft.
    if (m_stopped || m_editTarget)
        return;
    m_savePending = true;
    // Later edits move this deadline while the coroutine sleeps. With edits at 0 and 500 ms it
    // wakes at 750, finds 500 ms left and saves at 1250.
    m_saveDeadline = Clock::shared().nowMs() + kSaveDelay.count();
    if (m_saverRunning)
        return;
    m_saverRunning = true;
    // The session is passed as a parameter because the coroutine frame keeps its parameters, while
    // captures would die with the temporary lambda at the end of this statement.
    [[maybe_unused]] QCoro::Task<> saver = [](QPointer<DraftSession> self) -> QCoro::Task<> {
        while (true) {
            const qint64 remaining = self->m_saveDeadline - Clock::shared().nowMs();
            if (remaining <= 0 || !self->m_savePending)
                break;
            co_await Clock::shared().sleep(std::chrono::milliseconds(remaining));
            // The session may have been destroyed during the sleep, so none of its members is
            // touched before this test.
            if (!self)
                co_return;
        }
        self->m_saverRunning = false;
        if (!self->m_savePending || self->m_stopped)
            co_return;
        self->m_savePending = false;
        self->saveNow();
    }(QPointer<DraftSession>(this));
}

void DraftSession::flushPendingSave()
{
    if (!m_savePending)
        return;
    // The sleeping coroutine is not cancelled; unless a new edit sets the flag again, it wakes,
    // finds it cleared and ends without saving.
    m_savePending = false;
    saveNow();
}

void DraftSession::stop()
{
    m_stopped = true;
    m_savePending = false;
}

void DraftSession::saveNow()
{
    if (m_stopped || !m_client || m_chatId == 0)
        return;
    QJsonObject request{{u"@type"_s, u"setChatDraftMessage"_s}, {u"chat_id"_s, m_chatId}};
    // Text of nothing but whitespace counts as empty and is saved as a null draft. The request is
    // skipped when the last known draft was already empty, but goes out when none is known yet.
    if (m_sendText.trimmed().isEmpty()) {
        if (m_lastSavedText && m_lastSavedText->isEmpty())
            return;
        m_lastSavedText = QString();
        request.insert(u"draft_message"_s, QJsonValue::Null);
        m_client->send(request);
        return;
    }
    QJsonArray entities = TextEntities::sanitizedEntities(m_sendText, m_entities);
    for (const QJsonValue &v : TextEntities::mentionEntities(m_sendText, entities, m_mentions))
        entities.append(v);
    // An unchanged plain draft is not written twice; one with entities is.
    if (m_lastSavedText && *m_lastSavedText == m_sendText && entities.isEmpty())
        return;
    m_lastSavedText = m_sendText;
    const QJsonObject content{{u"@type"_s, u"draftMessageContentText"_s},
                              {u"text"_s, TextEntities::formattedText(m_sendText, entities)}};
    request.insert(u"draft_message"_s,
                   QJsonObject{{u"@type"_s, u"draftMessage"_s},
                               {u"date"_s, QDateTime::currentSecsSinceEpoch()},
                               {u"content"_s, content}});
    m_client->send(request);
}

void DraftSession::clear(bool syncRemote)
{
    const bool had = !m_text.isEmpty();
    resetText(QString());
    // Calls off the delayed save; with syncRemote the empty draft goes out at once instead.
    m_savePending = false;
    if (syncRemote)
        saveNow();
    if (had)
        emit textReplaced();
}

void DraftSession::setReply(ChatMessagePtr message)
{
    // The edit target has to be gone before insertMentionOf runs, since scheduleSave ignores
    // changes while one is set.
    const bool leftEdit = message && m_editTarget;
    if (leftEdit) {
        // Replying ends edit mode; the field keeps the text it holds.
        m_editTarget.reset();
        m_keptDraft.reset();
    }
    m_replyTarget = message;
    const QString before = m_text;
    if (message && m_mentionsRepliedSenders && !message->isOutgoing && message->senderName
        && !message->senderName->trimmed().isEmpty() && message->senderId.value_or(0) > 0)
        insertMentionOf(message->senderName->trimmed(), *message->senderId);
    if (leftEdit)
        emit editChanged();
    emit replyChanged();
    if (m_text != before)
        emit textReplaced();
}

void DraftSession::insertMention(const ChatMessagePtr &message)
{
    if (!message)
        return;
    const QString name = message->senderName.value_or(QString()).trimmed();
    if (name.isEmpty() || message->senderId.value_or(0) <= 0)
        return;
    const QString before = m_text;
    insertMentionOf(name, *message->senderId);
    if (m_text != before)
        emit textReplaced();
}

void DraftSession::insertMentionOf(const QString &name, qint64 userId)
{
    const DraftMention mention{u"@"_s + name, userId};
    if (m_mentions.contains(mention))
        return;
    // For the name "Ann", "Hi" becomes "Hi @Ann " and an empty field becomes "@Ann ".
    const QString separator = !m_text.isEmpty() && !m_text.endsWith(u' ') ? u" "_s : QString();
    m_text += separator + mention.text + u' ';
    m_sendText = m_text;
    m_entities = {};
    m_mentions.append(mention);
    scheduleSave();
}

void DraftSession::setEdit(ChatMessagePtr message)
{
    const bool hadReply = bool(m_replyTarget);
    if (message) {
        m_replyTarget.reset();
        // Going straight from one edited message to another leaves the kept draft alone; storing
        // again would overwrite it with the first message's text.
        if (!m_editTarget)
            m_keptDraft = KeptDraft{m_text, m_sendText, m_entities};
        // A pending save of the put-aside draft still goes out; the edited text never does.
        flushPendingSave();
        m_editTarget = message;
        resetText(message->editableComposerText());
    } else {
        m_editTarget.reset();
        if (m_keptDraft) {
            m_text = m_keptDraft->text;
            m_sendText = m_keptDraft->sendText.isEmpty() ? m_keptDraft->text : m_keptDraft->sendText;
            m_entities = m_keptDraft->entities;
        }
        m_keptDraft.reset();
    }
    if (hadReply && !m_replyTarget)
        emit replyChanged();
    emit editChanged();
    emit textReplaced();
}

void DraftSession::endEditDroppingKept()
{
    if (!m_editTarget)
        return;
    // Finishing an edit, or sending anything while editing, drops the draft put aside when
    // editing began; the field starts empty. Only cancelling brings it back.
    m_editTarget.reset();
    m_keptDraft.reset();
    clear(false);
    emit editChanged();
}

ChatMessagePtr DraftSession::takeReply()
{
    ChatMessagePtr reply = std::exchange(m_replyTarget, nullptr);
    if (reply)
        emit replyChanged();
    return reply;
}
