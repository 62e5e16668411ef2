/*
 * Appends what the composer asks of its conversation side to public lists, so that a test can
 * check what was sent and in which state. Sending and editing also use up the pending state and
 * announce a change. A one-time reply keyboard is removed after use, and a switch makes the change
 * of sender fail. Two free functions build messages and sender options from short argument lists.
 */
#pragma once

#include "chat/composer/composer_target.h"

#include <QStringList>

// A conversation side that records what the composer asks of it.
class RecordingComposerTarget : public ComposerTarget {
public:
    // A sent text with the date, reply and sender that held at that moment; the optional fields
    // are empty if none was set.
    struct Sent {
        FormattedTextPayload text;
        std::optional<qint64> sendDate;
        std::optional<qint64> replyTo;
        // Name of the identity selected when it was sent.
        QString sender;
    };
    struct Edit {
        qint64 messageId = 0;
        FormattedTextPayload text;
    };

    QList<Sent> sent;
    QList<Edit> edits;
    int typing = 0;
    QStringList keyboardTexts;
    QList<StickerStore::Item> stickers;
    QStringList links;
    // When true, selectMessageSender() takes the new sender, goes back to the old one and answers
    // false.
    bool refuseSender = false;
    QList<MediaSendBundle> bundles;
    QList<std::pair<QString, QStringList>> polls;
    QList<std::pair<QString, QStringList>> checklists;
    QStringList audios;
    QStringList commands;
    QStringList miniApps; // "bot|text|url"

    void sendTyping() override { ++typing; }
    void sendFormatted(const FormattedTextPayload &text) override
    {
        // Recorded first, because the reply and date read here may be gone after
        // consumeSendState().
        sent.append({text, sendDate(), replyTarget() ? std::optional<qint64>(replyTarget()->id) : std::nullopt,
                     m_selectedSender ? m_selectedSender->name : QString()});
        consumeSendState();
        emit changed();
    }
    void editMessageText(qint64 messageId, const FormattedTextPayload &text) override
    {
        edits.append({messageId, text});
        consumeSendState();
        emit changed();
    }
    void sendKeyboardButtonText(const QString &text) override
    {
        keyboardTexts.append(text);
        // Only a one-time keyboard goes away; others stay for the next button.
        if (m_replyKeyboard && m_replyKeyboard->oneTime)
            setReplyKeyboard(std::nullopt);
    }
    QCoro::Task<bool> selectMessageSender(MessageSenderOption option) override
    {
        // May be empty, in which case a refusal goes back to no sender at all.
        const auto previous = m_selectedSender;
        setSelectedSender(option);
        if (refuseSender) {
            setSelectedSender(previous);
            co_return false;
        }
        co_return true;
    }
    void sendSticker(const StickerStore::Item &sticker) override { stickers.append(sticker); }
    void openLink(const QString &url) override { links.append(url); }
    bool openMiniApp(qint64 botUserId, const QString &buttonText, const QString &url) override
    {
        // The two strings are filled in by one arg() call, so a "%3" within the button text is not
        // taken for a placeholder.
        miniApps.append(QStringLiteral("%1|%2|%3").arg(botUserId).arg(buttonText, url));
        return true;
    }
    void sendMediaBundle(const MediaSendBundle &bundle) override { bundles.append(bundle); }
    void sendPoll(const QString &question, const QStringList &options) override { polls.append({question, options}); }
    void sendChecklist(const QString &title, const QStringList &tasks) override { checklists.append({title, tasks}); }
    void sendAudio(const QString &path) override { audios.append(path); }
    void sendCommand(const QString &command) override { commands.append(command); }

    void setEditTargetDirect(ChatMessagePtr m) { setEdit(std::move(m)); }
};

// The two leading constants are the same for all messages made here, so tests tell them apart by
// id, direction, text and fields.
inline ChatMessagePtr textMessage(qint64 id, const QString &text, bool outgoing = true, ChatMessageFields fields = {})
{
    return std::make_shared<ChatMessage>(100, 1700000000, id, outgoing, text, std::move(fields));
}

// The user id also goes into the TDLib sender object, so that both forms name the same user.
inline MessageSenderOption senderOption(qint64 userId, const QString &name, bool premium = false)
{
    return {QJsonObject{{"@type", "messageSenderUser"}, {"user_id", userId}}, userId, name, std::nullopt, premium};
}
