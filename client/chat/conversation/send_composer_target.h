#pragma once

#include "chat/composer/composer_target.h"

#include <QPointer>

class ChatViewModel;

// The composer's side of an open conversation: a thin adapter that mirrors the model's
// draft, reply, edit, keyboard and send-as state and hands every action to the model,
// the one place that builds send requests.
class SendComposerTarget : public ComposerTarget {
    Q_OBJECT
public:
    explicit SendComposerTarget(ChatViewModel *model, QObject *parent = nullptr);

    ChatViewModel *model() const { return m_model; }

    void setDraft(const QString &text, const QJsonArray &entities, const QString &sendText) override;
    void sendTyping() override;
    void sendFormatted(const FormattedTextPayload &text) override;
    void editMessageText(qint64 messageId, const FormattedTextPayload &text) override;
    void sendVoice(const QString &path, int durationSeconds, const QByteArray &waveform) override;
    void sendLocation(double latitude, double longitude) override;
    void setEdit(ChatMessagePtr message) override;
    void setReply(ChatMessagePtr message) override;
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

private:
    // Copies the model's state; notifies once.
    void sync();
    // The schedule date set on the composer goes with the next send.
    void handOverSendDate();

    QPointer<ChatViewModel> m_model;
};
