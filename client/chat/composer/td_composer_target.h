#pragma once

#include "composer_target.h"

class TdClient;

// The composer's side of one chat, straight over TDLib: drafts are saved 750 ms after the
// last change (setChatDraftMessage), typing goes out as sendChatAction, sends and edits as
// sendMessage, editMessageText or editMessageCaption, without awaiting the answers.
class TdComposerTarget : public ComposerTarget {
    Q_OBJECT
public:
    static constexpr int kDraftSaveDelayMs = 750;

    TdComposerTarget(TdClient &client, qint64 chatId, QObject *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    // The draft text last sent to TDLib.
    const QString &lastSavedDraft() const { return m_lastSavedDraft; }
    // A draft of another device arrived; ignored while a save is pending or when it is
    // the text last saved here.
    void applyRemoteDraft(const QString &text);

    void setDraft(const QString &text, const QJsonArray &entities, const QString &sendText) override;
    void sendTyping() override;
    void sendFormatted(const FormattedTextPayload &text) override;
    void editMessageText(qint64 messageId, const FormattedTextPayload &text) override;
    void sendKeyboardButtonText(const QString &text) override;
    QCoro::Task<bool> selectMessageSender(MessageSenderOption option) override;
    void sendSticker(const StickerStore::Item &sticker) override;

private:
    QCoro::Task<> saveDraftLater(int generation);
    void saveDraftNow();
    // Adds reply and send options, then sends; leaves edit mode and consumes the one-shot state.
    void sendOutgoing(QJsonObject request);

    TdClient &m_client;
    qint64 m_chatId;
    QString m_sendText;
    QJsonArray m_draftEntities;
    QString m_lastSavedDraft;
    int m_draftGeneration = 0;
    bool m_draftSavePending = false;
};
