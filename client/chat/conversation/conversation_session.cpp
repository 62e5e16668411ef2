#include "conversation_session.h"

#include "chat_view_model.h"
#include "chat/composer/rich_text_format.h"
#include "chat_request.h"
#include "components/toast.h"
#include "tdlib/td_client.h"

#include <QQuickWindow>

namespace {
TdClient *g_testClient = nullptr;
}

ConversationSession::ConversationSession(QObject *parent) : QObject(parent) {}

ConversationSession::~ConversationSession()
{
    if (m_chat) {
        m_chat->close();
        m_chat->dispose();
    }
}

void ConversationSession::setClientForTests(TdClient *client) { g_testClient = client; }

void ConversationSession::setChatId(qint64 id)
{
    if (m_chatId == id || m_chat)
        return;
    m_chatId = id;
    emit configured();
}

void ConversationSession::setTitle(const QString &title)
{
    if (m_title == title || m_chat)
        return;
    m_title = title;
    emit configured();
}

void ConversationSession::setFocusMessageId(qint64 id)
{
    if (m_focusMessageId == id || m_chat)
        return;
    m_focusMessageId = id;
    emit configured();
}

void ConversationSession::setOpenAtLatest(bool on)
{
    if (m_openAtLatest == on || m_chat)
        return;
    m_openAtLatest = on;
    emit configured();
}

void ConversationSession::componentComplete()
{
    if (!m_chatId)
        return;
    m_client = g_testClient ? g_testClient : &TdClient::shared();
    ChatViewModel::Setup setup;
    setup.chatId = m_chatId;
    if (m_focusMessageId)
        setup.focusMessageId = m_focusMessageId;
    setup.openAtLatest = m_openAtLatest;
    setup.title = m_title;
    ChatViewModel::Options options;
    options.client = m_client;
    m_chat = std::make_unique<ChatViewModel>(std::move(setup), options);
    // The model builds every send; the composer talks to it through its target.
    m_target = m_chat->composerTarget();
    m_slot = m_client->activeSlot();
    connect(m_client, &TdClient::activeSlotChanged, this, [this] {
        if (m_client->activeSlot() != m_slot)
            emit closeRequested(QString());
    });
    connect(m_target, &ComposerTarget::changed, this, &ConversationSession::replyChanged);
    emit started();
    m_chat->open();
}

bool ConversationSession::hasReply() const { return m_target && m_target->replyTarget(); }

void ConversationSession::reply(qint64 messageId)
{
    if (!m_chat || !m_target)
        return;
    if (ChatMessagePtr m = m_chat->messageById(messageId))
        m_target->setReply(m);
}

bool ConversationSession::clearReply()
{
    if (!hasReply())
        return false;
    m_target->setReply(nullptr);
    return true;
}

void ConversationSession::repeat(qint64 messageId)
{
    if (!m_chat || !m_target || !m_chat->canSendMessages())
        return;
    const ChatMessagePtr m = m_chat->messageById(messageId);
    if (!m || m->isService || m->text.trimmed().isEmpty() || m->contentType.value_or(QString()) != u"messageText")
        return;
    FormattedTextPayload text;
    text.text = m->text;
    m_target->sendFormatted(text);
}

bool ConversationSession::mentionSender(qint64 messageId)
{
    if (!m_chat || !m_target || !m_chat->isGroupOrChannel())
        return false;
    const ChatMessagePtr m = m_chat->messageById(messageId);
    if (!m || m->senderName.value_or(QString()).isEmpty())
        return false;
    const QString mention = u'@' + *m->senderName + u' ';
    m_target->setDraftText(m_target->draftText() + mention);
    return true;
}

QStringList ConversationSession::localPaths(const QList<QUrl> &urls) const
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

void ConversationSession::toast(QQuickItem *context, const QString &key) const
{
    if (context && context->window()) {
        if (ToastCenter *center = ToastCenter::forWindow(context->window()))
            center->showToast(key);
    }
}

void ConversationSession::requestTopicSelector(QQuickItem *context)
{
    if (m_chat && m_chat->isForum())
        detachTask(showTopicSelector(context));
}

QCoro::Task<> ConversationSession::showTopicSelector(QPointer<QQuickItem> context)
{
    QPointer<ConversationSession> self(this);
    if (m_chat->forumTopics().isEmpty() && !m_chat->forumTopicsLoading())
        co_await m_chat->loadForumTopics();
    if (!self || !context || !m_chat)
        co_return;
    if (m_chat->forumTopics().isEmpty()) {
        toast(context, m_chat->forumTopicsLoading() ? QStringLiteral("chatLoadingTopics") : QStringLiteral("chatNoTopics"));
        co_return;
    }
    emit topicsReady();
}
