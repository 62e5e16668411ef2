#pragma once

#include "chat/composer/composer_target.h"

#include <QPointer>

class ChatViewModel;

// The composer's side of an open conversation: a thin adapter over the model. The draft is
// the model's draft session, the chat's state is read from the model when asked for, and
// every action goes to the model, the one place that builds send requests.
class SendComposerTarget : public ComposerTarget {
    Q_OBJECT
public:
    explicit SendComposerTarget(ChatViewModel *model, QObject *parent = nullptr);

    ChatViewModel *model() const { return m_model; }

    const std::optional<ReplyKeyboardMarkup> &replyKeyboard() const override;
    const QList<MessageSenderOption> &sendAsOptions() const override;
    const std::optional<MessageSenderOption> &selectedSender() const override;
    qint64 paidMessageStarCount() const override;
    bool canSendMessages() const override;
    QString title() const override;
    qint64 peerUserId() const override;
    qint64 chatId() const override;
    ComposerBotMenu botMenu() const override;

    void sendTyping() override;
    void sendFormatted(const FormattedTextPayload &text) override;
    void editMessageText(qint64 messageId, const FormattedTextPayload &text) override;
    void sendVoice(const QString &path, int durationSeconds) override;
    void sendLocation(double latitude, double longitude) override;
    void sendKeyboardButtonText(const QString &text) override;
    QCoro::Task<bool> selectMessageSender(MessageSenderOption option) override;
    void sendSticker(const StickerStore::Item &sticker) override;
    void sendMediaBundle(const MediaSendBundle &bundle) override;
    void sendPoll(const QString &question, const QStringList &options) override;
    void sendChecklist(const QString &title, const QStringList &tasks) override;
    void sendAudio(const QString &path) override;
    void sendCommand(const QString &command) override;
    // The conversation's openers place the call, or say why not.
    bool startCall(bool video) override;
    // A web-app button of the reply keyboard or the bot menu: for the conversation's openers.
    bool openMiniApp(qint64 botUserId, const QString &buttonText, const QString &url) override;

signals:
    // fromMenu: the bot menu's button (a web-app session in this chat), else a reply-keyboard one.
    void miniAppRequested(qint64 botUserId, const QString &buttonText, const QString &url, bool fromMenu);

protected:
    QString chatInputPlaceholder() const override;
    QString selfName() const override;

private:
    // The schedule date set on the composer goes with the next send.
    void handOverSendDate();

    QPointer<ChatViewModel> m_model;
};
