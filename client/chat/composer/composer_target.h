#pragma once

#include "chat/stickers/sticker_store.h"
#include "draft_session.h"
#include "local_media.h"
#include "rich_text_format.h"
#include "tdlib/chat_message.h"
#include "tdlib/td_file_ref.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <optional>

// One identity that messages to a chat can be sent as.
struct MessageSenderOption {
    // The TDLib sender: "messageSenderUser" or "messageSenderChat".
    QJsonObject sender;
    // User id or chat id.
    qint64 id = 0;
    QString name;
    std::optional<TdFileRef> photo;
    bool needsPremium = false;

    // Whether a sender object names the same user or chat.
    bool sameSender(const QJsonObject &other) const;
};

// The menu button of a private chat with a bot: a web app, commands or both.
struct ComposerBotMenu {
    bool isWebApp = false;
    QString text;
    QString url;
    // (command without "/", description), in the bot's order.
    QList<std::pair<QString, QString>> commands;
    bool isEmpty() const { return !isWebApp && commands.isEmpty(); }
    bool operator==(const ComposerBotMenu &) const = default;
};

// The side of an open conversation that the composer changes: its draft session (text,
// reply, edit), reply keyboard and send-as state, and the sends. The composer reads and
// writes the draft session directly, reads the rest on every changed() and acts only
// through the methods. The conversation's SendComposerTarget implements it over the
// conversation's model; a target without a model (tests, previews) holds the state set
// through the setters below.
class ComposerTarget : public QObject {
    Q_OBJECT
public:
    // Without a draft session the target keeps one of its own.
    explicit ComposerTarget(QObject *parent = nullptr, DraftSession *draft = nullptr);

    DraftSession *draft() const { return m_draft; }
    QString draftText() const { return m_draft->text(); }
    ChatMessagePtr editTarget() const { return m_draft->editTarget(); }
    ChatMessagePtr replyTarget() const { return m_draft->replyTarget(); }
    // With a message: clears the reply, keeps the draft aside and puts the message's
    // editable text in its place. With none: puts the kept draft back.
    void setEdit(ChatMessagePtr message) { m_draft->setEdit(std::move(message)); }
    void setReply(ChatMessagePtr message) { m_draft->setReply(std::move(message)); }

    // The chat's state.
    virtual const std::optional<ReplyKeyboardMarkup> &replyKeyboard() const { return m_replyKeyboard; }
    virtual const QList<MessageSenderOption> &sendAsOptions() const { return m_sendAsOptions; }
    virtual const std::optional<MessageSenderOption> &selectedSender() const { return m_selectedSender; }
    bool canChooseMessageSender() const { return sendAsOptions().size() >= 2; }
    virtual qint64 paidMessageStarCount() const { return m_paidMessageStarCount; }
    // Whether the user may send messages to the chat.
    virtual bool canSendMessages() const { return m_canSendMessages; }
    QString inputPlaceholder() const;
    // The own display name; "Me" until known.
    QString selfLabel() const;
    virtual QString title() const { return m_title; }
    virtual qint64 peerUserId() const { return m_peerUserId; }
    virtual qint64 chatId() const { return m_chatId; }
    virtual ComposerBotMenu botMenu() const { return m_botMenu; }
    // Unix seconds of the next send; consumed by it.
    std::optional<qint64> sendDate() const { return m_sendDate; }
    void setSendDate(std::optional<qint64> unixSeconds) { m_sendDate = unixSeconds; }

    // The state of a target without a model. Setters notify when the value changed.
    void setReplyKeyboard(std::optional<ReplyKeyboardMarkup> keyboard);
    void setSendAsOptions(QList<MessageSenderOption> options, std::optional<MessageSenderOption> selected);
    void setPaidMessageStarCount(qint64 count);
    void setCanSendMessages(bool can);
    void setInputPlaceholder(const QString &text);
    void setSelfName(const QString &name);
    void setTitle(const QString &title);
    void setPeerUserId(qint64 id);
    void setChatId(qint64 id) { m_chatId = id; }
    void setBotMenu(ComposerBotMenu menu);

    virtual void sendTyping() = 0;
    virtual void sendFormatted(const FormattedTextPayload &text) = 0;
    virtual void editMessageText(qint64 messageId, const FormattedTextPayload &text) = 0;
    // A recorded voice note file and its length in whole seconds.
    virtual void sendVoice(const QString &path, int durationSeconds)
    {
        Q_UNUSED(path);
        Q_UNUSED(durationSeconds);
    }
    virtual void sendLocation(double latitude, double longitude)
    {
        Q_UNUSED(latitude);
        Q_UNUSED(longitude);
    }
    virtual void sendKeyboardButtonText(const QString &text) = 0;
    // Shows the choice at once; puts the previous one back and answers false on refusal.
    virtual QCoro::Task<bool> selectMessageSender(MessageSenderOption option) = 0;
    virtual void sendSticker(const StickerStore::Item &sticker) = 0;
    // Prepared local files (photos already compressed) as the send sheet grouped them.
    virtual void sendMediaBundle(const MediaSendBundle &bundle) { Q_UNUSED(bundle); }
    virtual void sendPoll(const QString &question, const QStringList &options)
    {
        Q_UNUSED(question);
        Q_UNUSED(options);
    }
    virtual void sendChecklist(const QString &title, const QStringList &tasks)
    {
        Q_UNUSED(title);
        Q_UNUSED(tasks);
    }
    virtual void sendAudio(const QString &path) { Q_UNUSED(path); }
    virtual void sendCommand(const QString &command) { Q_UNUSED(command); }
    // Starts a voice or video call with the chat's peer; false when calls cannot start here.
    virtual bool startCall(bool video)
    {
        Q_UNUSED(video);
        return false;
    }
    // Opens a link or a mini app of a reply-keyboard button; the default hands the link on.
    virtual void openLink(const QString &url) { emit linkRequested(url); }
    virtual bool openMiniApp(qint64 botUserId, const QString &buttonText, const QString &url)
    {
        Q_UNUSED(botUserId);
        Q_UNUSED(buttonText);
        Q_UNUSED(url);
        return false;
    }

signals:
    // The chat's state changed (not the draft: its session signals that).
    void changed();
    // A link that a button or the bot menu leads to, for the conversation's link handling.
    void linkRequested(const QString &url);
    // A call the composer's call entry asks for, for the conversation's openers.
    void callRequested(bool video);

protected:
    // Leaves edit mode after a send, dropping the kept draft; clears the one-shot state.
    void consumeSendState();
    void setSelectedSender(std::optional<MessageSenderOption> sender);
    // The placeholder and own name as the chat has them; empty for the defaults.
    virtual QString chatInputPlaceholder() const { return m_inputPlaceholder; }
    virtual QString selfName() const { return m_selfName; }

    DraftSession *m_draft;
    std::optional<ReplyKeyboardMarkup> m_replyKeyboard;
    QList<MessageSenderOption> m_sendAsOptions;
    std::optional<MessageSenderOption> m_selectedSender;
    qint64 m_paidMessageStarCount = 0;
    bool m_canSendMessages = true;
    QString m_inputPlaceholder;
    QString m_selfName;
    QString m_title;
    qint64 m_peerUserId = 0;
    std::optional<qint64> m_sendDate;
    qint64 m_chatId = 0;
    ComposerBotMenu m_botMenu;
};
