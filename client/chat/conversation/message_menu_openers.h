#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/message_button.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ChatViewModel;

// The targets that taps in the transcript reach: viewers, the player, profiles, calls,
// links and mini apps. Screens that do not exist yet are reached through this interface;
// the default shows a notice until they do, and tests record the calls.
class MessageOpener {
public:
    virtual ~MessageOpener() = default;

    virtual void openImages(QList<ChatMessagePtr> photos, int start);
    virtual void openSticker(ChatMessagePtr message);
    virtual void playVideo(ChatMessagePtr message, bool muted);
    // Starts a call; gives the refusal text, empty when the call is under way.
    virtual QString startCall(qint64 userId, bool isVideo);
    virtual void openProfile(qint64 userId, QString name);
    virtual void openLink(QString url);
    virtual void openMiniApp(qint64 botUserId, qint64 chatId, QString title, QString url);
    virtual void copyText(QString text);
    virtual void sendKeyboardText(QString text);
    virtual void toast(QString text);
    // Whether the screen that made the request is still shown.
    virtual bool isMounted() const { return true; }

    // Called with the text of every default notice.
    std::function<void(QString)> onNotice;
};

// What the openers need to know of the open chat.
struct OpenerChat {
    qint64 chatId = 0;
    std::optional<qint64> peerUserId;
    bool isGroupOrChannel = false;
    bool isBot = false;
    std::optional<qint64> myUserId;
    QString myName;
    QString title;
};

// Taps on messages of the open chat, handed to the opener.
class TranscriptOpeners {
public:
    // linkHost: the service's public link host ("example.org"), for web-app buttons
    // that lead back into the service.
    // chat: the open chat, which asks for a callback button's answer.
    TranscriptOpeners(MessageOpener *opener, ChatViewModel *chat, QString linkHost);

    void openImage(const QList<ChatMessagePtr> &visibleMessages, const ChatMessagePtr &message) const;
    void openSticker(const ChatMessagePtr &message) const;
    void playVideo(const ChatMessagePtr &message, bool muted = false) const;
    void startCall(const OpenerChat &chat, bool isVideo) const;
    void openSenderProfile(const OpenerChat &chat, const ChatMessage &message) const;
    // Runs the button's rule; a callback's answer arrives later.
    void pressMessageButton(const OpenerChat &chat, ChatMessagePtr message, MessageButton button) const;

private:
    QCoro::Task<> answerCallback(qint64 messageId, MessageButton button) const;

    MessageOpener *m_opener;
    ChatViewModel *m_chat;
    QString m_linkHost;
};
