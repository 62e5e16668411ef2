#pragma once

#include "local_media.h"
#include "rich_text_format.h"
#include "chat/stickers/sticker_store.h"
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

// The side of an open conversation that the composer changes: its draft, reply, edit,
// reply keyboard and send-as state, and the sends. The composer reads the state on every
// changed() and acts only through the methods. The conversation's SendComposerTarget
// implements it over the conversation's model.
class ComposerTarget : public QObject {
    Q_OBJECT
public:
    explicit ComposerTarget(QObject *parent = nullptr) : QObject(parent) {}

    // State. Setters notify when the value changed.
    QString draftText() const { return m_draftText; }
    ChatMessagePtr editTarget() const { return m_editTarget; }
    ChatMessagePtr replyTarget() const { return m_replyTarget; }
    const std::optional<ReplyKeyboardMarkup> &replyKeyboard() const { return m_replyKeyboard; }
    const QList<MessageSenderOption> &sendAsOptions() const { return m_sendAsOptions; }
    const std::optional<MessageSenderOption> &selectedSender() const { return m_selectedSender; }
    bool canChooseMessageSender() const { return m_sendAsOptions.size() >= 2; }
    qint64 paidMessageStarCount() const { return m_paidMessageStarCount; }
    QString inputPlaceholder() const;
    // The own display name; "Me" until known.
    QString selfLabel() const;
    QString title() const { return m_title; }
    qint64 peerUserId() const { return m_peerUserId; }
    // Unix seconds of the next send; consumed by it.
    std::optional<qint64> sendDate() const { return m_sendDate; }
    qint64 chatId() const { return m_chatId; }
    const ComposerBotMenu &botMenu() const { return m_botMenu; }

    void setDraftText(const QString &text);
    void setReplyKeyboard(std::optional<ReplyKeyboardMarkup> keyboard);
    void setSendAsOptions(QList<MessageSenderOption> options, std::optional<MessageSenderOption> selected);
    void setPaidMessageStarCount(qint64 count);
    void setInputPlaceholder(const QString &text);
    void setSelfName(const QString &name);
    void setTitle(const QString &title);
    void setPeerUserId(qint64 id);
    void setSendDate(std::optional<qint64> unixSeconds) { m_sendDate = unixSeconds; }
    void setChatId(qint64 id) { m_chatId = id; }
    void setBotMenu(ComposerBotMenu menu);

    // The field's text changed: text, its entities and the text to send.
    virtual void setDraft(const QString &text, const QJsonArray &entities, const QString &sendText) = 0;
    virtual void sendTyping() = 0;
    virtual void sendFormatted(const FormattedTextPayload &text) = 0;
    virtual void editMessageText(qint64 messageId, const FormattedTextPayload &text) = 0;
    // A recorded voice note file, its length in whole seconds and its packed loudness.
    virtual void sendVoice(const QString &path, int durationSeconds, const QByteArray &waveform)
    {
        Q_UNUSED(path);
        Q_UNUSED(durationSeconds);
        Q_UNUSED(waveform);
    }
    virtual void sendLocation(double latitude, double longitude)
    {
        Q_UNUSED(latitude);
        Q_UNUSED(longitude);
    }
    // With a message: clears the reply, keeps the draft aside and puts the message's
    // editable text in its place. With none: puts the kept draft back.
    virtual void setEdit(ChatMessagePtr message);
    virtual void setReply(ChatMessagePtr message);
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
    void changed();
    // A link that a button or the bot menu leads to, for the conversation's link handling.
    void linkRequested(const QString &url);
    // A call the composer's call entry asks for, for the conversation's openers.
    void callRequested(bool video);

protected:
    // Leaves edit mode after a send, dropping the kept draft; clears the one-shot state.
    void consumeSendState();
    void setSelectedSender(std::optional<MessageSenderOption> sender);

    QString m_draftText;
    ChatMessagePtr m_editTarget;
    ChatMessagePtr m_replyTarget;
    std::optional<QString> m_draftKeptForEdit;
    std::optional<ReplyKeyboardMarkup> m_replyKeyboard;
    QList<MessageSenderOption> m_sendAsOptions;
    std::optional<MessageSenderOption> m_selectedSender;
    qint64 m_paidMessageStarCount = 0;
    QString m_inputPlaceholder;
    QString m_selfName;
    QString m_title;
    qint64 m_peerUserId = 0;
    std::optional<qint64> m_sendDate;
    qint64 m_chatId = 0;
    ComposerBotMenu m_botMenu;
};
