/*
 * Turns taps in the transcript into calls on a MessageOpener, whose default methods mostly just
 * report a notice through onNotice. TranscriptOpeners checks the message and the chat's data
 * first, picks the target, and shows a toast for several of the taps it cannot serve. Callback
 * buttons are the one asynchronous path: the chat is asked for an answer, and the opener is used
 * again only while it reports itself mounted.
 */
#include "message_menu_openers.h"

#include "chat_view_model.h"

#include "chat_request.h"
#include "l10n/app_strings.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
QString t(const char *key) { return AppStrings::t(QString::fromLatin1(key)); }
} // namespace

// Defaults until the target screens exist.
void MessageOpener::openImages(QList<ChatMessagePtr>, int) { toast(t("chatButtonUnsupported")); }
void MessageOpener::openSticker(ChatMessagePtr) { toast(t("chatButtonUnsupported")); }
void MessageOpener::playVideo(ChatMessagePtr, bool) { toast(t("chatButtonUnsupported")); }
// Returns the notice instead of showing it, because TranscriptOpeners::startCall() toasts whatever
// refusal it gets back.
QString MessageOpener::startCall(qint64, bool) { return t("chatButtonUnsupported"); }
void MessageOpener::openProfile(qint64, QString) { toast(t("chatButtonUnsupported")); }
void MessageOpener::openLink(QString) { toast(t("chatButtonUnsupported")); }
void MessageOpener::openMiniApp(qint64, qint64, QString, QString) { toast(t("miniAppOpenFailed")); }
void MessageOpener::copyText(QString text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
void MessageOpener::sendKeyboardText(QString) { toast(t("chatButtonUnsupported")); }
void MessageOpener::toast(QString text)
{
    if (onNotice)
        onNotice(text);
}

TranscriptOpeners::TranscriptOpeners(MessageOpener *opener, ChatViewModel *chat, QString linkHost)
    : m_opener(opener),
      m_chat(chat),
      m_linkHost(std::move(linkHost))
{}

void TranscriptOpeners::openImage(const QList<ChatMessagePtr> &visibleMessages, const ChatMessagePtr &message) const
{
    QList<ChatMessagePtr> photos;
    int start = 0;
    for (const ChatMessagePtr &m : visibleMessages) {
        if (!m->isPhoto() || !m->image)
            continue;
        // The index counts photos kept so far, not rows: with a text, photo A and photo B visible,
        // a tap on B gives start 1. Without a match it stays 0.
        if (message && m->id == message->id)
            start = int(photos.size());
        photos << m;
    }
    if (!photos.isEmpty())
        m_opener->openImages(photos, start);
}

void TranscriptOpeners::openSticker(const ChatMessagePtr &message) const { m_opener->openSticker(message); }

void TranscriptOpeners::playVideo(const ChatMessagePtr &message, bool muted) const
{
    if (message && message->video)
        m_opener->playVideo(message, muted);
}

void TranscriptOpeners::startCall(const OpenerChat &chat, bool isVideo) const
{
    // Without a peer user there is nobody to call, so the opener is not asked.
    if (!chat.peerUserId) {
        m_opener->toast(t("chatContactCallsOnly"));
        return;
    }
    const QString refusal = m_opener->startCall(*chat.peerUserId, isVideo);
    if (!refusal.isEmpty())
        m_opener->toast(refusal);
}

void TranscriptOpeners::openSenderProfile(const OpenerChat &chat, const ChatMessage &message) const
{
    std::optional<qint64> userId;
    // In a private chat the sender of an incoming message is the peer, so the message's own
    // senderId matters only in groups and channels.
    if (message.isOutgoing)
        userId = chat.myUserId;
    else if (chat.isGroupOrChannel)
        userId = message.senderId;
    else
        userId = chat.peerUserId;
    // Only positive ids are users; a message sent in the name of a chat opens no profile.
    if (!userId || *userId <= 0)
        return;
    QString name;
    if (message.isOutgoing)
        name = chat.myName;
    else
        name = message.senderName && !message.senderName->isEmpty() ? *message.senderName : chat.title;
    m_opener->openProfile(*userId, name);
}

void TranscriptOpeners::pressMessageButton(const OpenerChat &chat, ChatMessagePtr message, MessageButton button) const
{
    if (!message)
        return;
    // The checks run from most to least specific and the first match ends the tap. Web-app buttons
    // come first because they carry a url too and would otherwise open as plain links.
    if (button.isWebApp()) {
        const QString url = button.url.value_or(QString());
        if (url.isEmpty()) {
            m_opener->toast(t("chatButtonUnsupported"));
            return;
        }
        // In a bot's chat the peer is the bot, elsewhere the sender is; each serves as the
        // fallback for the other.
        std::optional<qint64> bot = chat.isBot ? chat.peerUserId : message->senderId;
        if (!bot)
            bot = chat.isBot ? message->senderId : chat.peerUserId;
        if (!bot || *bot < 1) {
            m_opener->toast(t("miniAppOpenFailed"));
            return;
        }
        const QString lower = url.toLower();
        if ((!m_linkHost.isEmpty() && lower.contains(m_linkHost.toLower() + u'/')) || lower.startsWith(u"tg:"))
            m_opener->openLink(url);
        else
            m_opener->openMiniApp(*bot, chat.chatId, button.text, url);
        return;
    }
    if (button.url && !button.url->isEmpty()) {
        m_opener->openLink(*button.url);
        return;
    }
    if (button.userId && *button.userId >= 1) {
        m_opener->openLink(QStringLiteral("tg://user?id=%1").arg(*button.userId));
        return;
    }
    if (button.copyText) {
        m_opener->copyText(*button.copyText);
        if (m_opener->isMounted())
            m_opener->toast(t("topicPostContentCopied"));
        return;
    }
    if (button.isCallback()) {
        // The id and the button are passed by value, so the coroutine keeps its own copies after
        // this method returns.
        detachTask(answerCallback(message->id, button));
        return;
    }
    if (button.isKeyboardButton && button.type == u"keyboardButtonTypeText") {
        m_opener->sendKeyboardText(button.text);
        return;
    }
    m_opener->toast(button.query ? t("chatInlineSwitchButtonUnsupported") : t("chatButtonUnsupported"));
}

QCoro::Task<> TranscriptOpeners::answerCallback(qint64 messageId, MessageButton button) const
{
    // Locals replace the members because this object may be gone after the wait. The opener is a
    // raw pointer used after it and must outlive the request.
    MessageOpener *opener = m_opener;
    QPointer<ChatViewModel> chat(m_chat);
    if (!chat)
        co_return;
    QJsonObject answer;
    try {
        answer = co_await chat->answerCallbackButton(messageId, button);
    } catch (const std::exception &) {
        if (opener->isMounted())
            opener->toast(t("topicPostContentActionFailed"));
        co_return;
    }
    // The screen may have closed while the answer was on its way; nothing is opened or shown then.
    if (!opener->isMounted())
        co_return;
    const QString url = answer.value("url").toString();
    const QString text = answer.value("text").toString();
    // A url wins over a text; an answer with neither ends silently.
    if (!url.isEmpty())
        opener->openLink(url);
    else if (!text.isEmpty())
        opener->toast(text);
}
