#pragma once

#include "chat/composer/local_media.h"
#include "chat/stickers/sticker_store.h"
#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class DraftSession;
class MessageActions;
class TdClient;

// The sends into one message list: builds each TDLib send request (text, command, dice,
// voice, audio, sticker, poll, checklist, location, photos, videos, documents, albums) and
// sends it through the list's actions. Every outgoing request takes the draft's reply, the
// price per message and the pending schedule date; sends that take the draft's text clear
// it. Sends go out unawaited unless said otherwise: the pending message comes back as
// updateNewMessage and then updateMessageSendSucceeded or updateMessageSendFailed.
class MessageSender : public QObject {
    Q_OBJECT
public:
    // What a send call came to; nothing is sent unless it is `sent`.
    enum class SendResult { sent, empty, tooLong };
    Q_ENUM(SendResult)

    // draft may be null: a list without a composer sends without reply or edit.
    MessageSender(TdClient *client, MessageActions *actions, DraftSession *draft, QObject *parent = nullptr);

    qint64 chatId() const;
    // The price of one message in stars; unset or 0: free.
    void setPrice(std::function<qint64()> starsPerMessage) { m_starsPerMessage = std::move(starsPerMessage); }
    // Unix seconds of the next send; consumed by it.
    void setPendingScheduleDate(std::optional<qint64> unixSeconds) { m_pendingScheduleDate = unixSeconds; }
    std::optional<qint64> pendingScheduleDate() const { return m_pendingScheduleDate; }

    // The composer's text: trimmed for the checks, a lone dice emoji as the dice; clears the draft.
    SendResult sendFormatted(const QString &text, const QJsonArray &entities = {});
    // Trimmed; nothing for a blank or too long text.
    void sendPlainText(const QString &text);
    // A bot command: a text that starts with "/".
    void sendCommand(const QString &command);
    // "/start" with the price and the date, awaited; TDLib's refusal as its message.
    QCoro::Task<std::optional<QString>> sendBotStart();
    void sendVoice(const QString &path, int durationSeconds);
    void sendAudio(const QString &path);
    // Sends the music file of another chat's message, or copies the message when that fails.
    QCoro::Task<> sendAudioFromMessage(qint64 fromChatId, ChatMessagePtr message);
    void sendSticker(const StickerStore::Item &sticker);
    // False when too little is left of the texts; a refusal shows as a toast.
    bool sendPoll(const QString &question, const QStringList &options);
    bool sendChecklist(const QString &title, const QStringList &tasks);
    // Nothing for a position off the globe.
    void sendLocation(double latitude, double longitude);
    SendResult sendPhoto(const QString &path, const QString &caption);
    SendResult sendVideo(const QString &path, const QString &caption);
    SendResult sendDocument(const QString &path, const QString &caption);
    // Visual album(s) first, then documents, then animations; the caption goes on one message.
    SendResult sendMediaBundle(const MediaSendBundle &bundle);
    // A copy of a photo message of this list, with the price and the date.
    void sendPhotoCopy(qint64 messageId);

signals:
    // A ready string key and its value for the toast.
    void toastRequested(const QString &key, const QString &value1);

private:
    // Ends edit mode, adds the reply, the price and the schedule date, then sends.
    // messageCount is what the request sends, for the price.
    void sendOutgoing(QJsonObject request, int messageCount = 1);
    void sendContent(const QJsonObject &content);
    void prepareOutgoing(QJsonObject *request, int messageCount);
    std::optional<QJsonObject> attachOptions(QJsonObject *request, int messageCount);
    // Sends and awaits TDLib's answer: a refusal (a checklist without Premium, a poll in a
    // chat that takes none) shows as a toast instead of passing unseen.
    QCoro::Task<> sendContentChecked(QJsonObject content);
    // The content checked as above; false when there is none.
    bool sendBuiltChecked(const std::optional<QJsonObject> &content);
    void sendAlbum(const QList<std::pair<LocalMediaKind, QString>> &items, const std::optional<QJsonObject> &caption);
    void sendDocuments(const QList<QString> &paths, const std::optional<QJsonObject> &caption);
    // The caption with TDLib's entities and the missing username mentions; none when blank.
    std::optional<QJsonObject> formattedCaption(const QString &caption);

    TdClient *m_client;
    MessageActions *m_actions;
    DraftSession *m_draft;
    std::function<qint64()> m_starsPerMessage;
    std::optional<qint64> m_pendingScheduleDate;
};
