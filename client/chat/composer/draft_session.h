#pragma once

#include "tdlib/chat_message.h"
#include "text_entities.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

class TdClient;

// The composer's draft for one chat: the text as the field holds it, its sendable form and
// entities, the inserted mentions, the reply and edit targets and the draft put aside while
// editing. It keeps the draft in step with the chat draft TDLib stores (setChatDraftMessage,
// 750 ms after the last change) and takes TDLib's draft back in. The field's own changes
// signal nothing; every change that comes from elsewhere signals what it changed.
class DraftSession : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{750};

    explicit DraftSession(QObject *parent = nullptr);

    // Where the draft is saved; without a client or a chat nothing is saved.
    void setChat(TdClient *client, qint64 chatId);
    // Groups and channels: a reply to an incoming message of a user mentions its sender.
    void setMentionsRepliedSenders(bool on) { m_mentionsRepliedSenders = on; }

    // The text exactly as the field holds it (custom emoji are placeholder characters).
    const QString &text() const { return m_text; }
    // The same text in sendable form (custom emoji expanded); this is what is saved.
    const QString &sendText() const { return m_sendText; }
    const QJsonArray &entities() const { return m_entities; }
    const QList<DraftMention> &mentions() const { return m_mentions; }
    ChatMessagePtr replyTarget() const { return m_replyTarget; }
    ChatMessagePtr editTarget() const { return m_editTarget; }
    qint64 replyTargetId() const { return m_replyTarget ? m_replyTarget->id : 0; }
    qint64 editTargetId() const { return m_editTarget ? m_editTarget->id : 0; }
    // A save waits for its delay.
    bool savePending() const { return m_savePending; }

    // The field's text changed: the text, its entities and the sendable text (the text
    // itself when empty). Drops the mentions no longer in the text and restarts the save
    // delay; signals nothing.
    void setText(const QString &text, const QJsonArray &entities = {}, const QString &sendText = {});
    // Puts a text in the field's place from elsewhere, with no formatting or mentions.
    void replaceText(const QString &text);
    // TDLib's draft of the chat. Unless forced, it is ignored while a save is pending (the
    // typing wins) and when it is the text last saved (the echo of our own save).
    void applyRemote(const std::optional<QJsonObject> &draft, bool force);
    // Sets or clears the reply target; a message given while editing ends edit mode, the
    // put-aside draft dropped.
    void setReply(ChatMessagePtr message);
    // Inserts a mention of the message's sender; nothing without a name or a user.
    void insertMention(const ChatMessagePtr &message);
    // With a message: clears the reply, puts the draft aside and takes the message's
    // editable text. With none: puts the kept draft back.
    void setEdit(ChatMessagePtr message);
    // Leaves edit mode after a send, dropping the kept draft; the draft starts empty.
    void endEditDroppingKept();
    // The reply target of the next send, consumed.
    ChatMessagePtr takeReply();
    // Empties the draft; with syncRemote the empty draft is also saved.
    void clear(bool syncRemote);
    // A pending save goes out now (the conversation is left).
    void flushPendingSave();
    // Nothing more is saved.
    void stop();

signals:
    // The text was replaced from elsewhere than the field.
    void textReplaced();
    void replyChanged();
    void editChanged();

private:
    void scheduleSave();
    void saveNow();
    void insertMentionOf(const QString &name, qint64 userId);
    void resetText(const QString &text);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    bool m_stopped = false;
    bool m_mentionsRepliedSenders = false;

    QString m_text;
    QString m_sendText;
    QJsonArray m_entities;
    QList<DraftMention> m_mentions;
    // The text last written to or read from TDLib; none until TDLib's draft was applied.
    std::optional<QString> m_lastSavedText;
    bool m_savePending = false;
    // One sleeper at a time waits for the latest deadline, on the app clock.
    qint64 m_saveDeadline = 0;
    bool m_saverRunning = false;

    ChatMessagePtr m_replyTarget;
    ChatMessagePtr m_editTarget;
    struct KeptDraft {
        QString text;
        QString sendText;
        QJsonArray entities;
    };
    std::optional<KeptDraft> m_keptDraft;
};
