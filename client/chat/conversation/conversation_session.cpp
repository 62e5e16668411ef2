#include "conversation_session.h"

#include "chat/bubbles/bubble_blocks.h"
#include "chat/bubbles/bubble_text.h"
#include "chat_picker_model.h"
#include "chat_request.h"
#include "chat_view_model.h"
#include "components/client_context.h"
#include "components/toast.h"
#include "l10n/app_strings.h"
#include "message_actions_reaction_users.h"
#include "message_menu_actions.h"
#include "message_menu_openers.h"
#include "send_composer_target.h"
#include "settings/app_lock_controller.h"
#include "settings/topic_group_display_mode.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "translation/translation_api.h"
#include "translation/translation_controller.h"

#include <QQuickWindow>

namespace {
// The button rules' targets for one press; only used while the press is handled.
class PressOpener : public MessageOpener {
public:
    PressOpener(ConversationSession *session, QQuickItem *context) : m_session(session), m_context(context) {}
    void openLink(QString url) override { emit m_session->linkRequested(url); }
    // A web-app button opens its bot's web app in this chat.
    void openMiniApp(qint64 botUserId, qint64, QString title, QString url) override
    {
        emit m_session->miniAppRequested(botUserId, title, url, true);
    }
    void toast(QString text) override { m_session->toast(m_context, text); }
    bool isMounted() const override { return m_context && m_context->window(); }

private:
    ConversationSession *m_session;
    QPointer<QQuickItem> m_context;
};
} // namespace

ConversationSession::ConversationSession(QObject *parent) : QObject(parent) {}

ConversationSession::~ConversationSession()
{
    if (m_chat) {
        m_chat->close();
        m_chat->dispose();
    }
}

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

QVariant ConversationSession::seedMessage() const { return m_seed ? QVariant::fromValue(m_seed) : QVariant(); }

void ConversationSession::setSeedMessage(const QVariant &message)
{
    const ChatMessagePtr seed = message.value<ChatMessagePtr>();
    if (seed == m_seed || m_chat)
        return;
    m_seed = seed;
    emit configured();
}

void ConversationSession::componentComplete()
{
    connect(&translation(), &TranslationController::changed, this, &ConversationSession::translationChanged);
    // The client of the engine that made the screen.
    m_client = ClientContext::of(this);
    if (!m_chatId || !m_client)
        return;
    ChatViewModel::Setup setup;
    setup.chatId = m_chatId;
    if (m_focusMessageId)
        setup.focusMessageId = m_focusMessageId;
    setup.openAtLatest = m_openAtLatest;
    setup.title = m_title;
    // Only a message of this chat seeds it.
    if (m_seed && m_seed->chatId == m_chatId)
        setup.seedMessage = m_seed;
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
    connect(m_chat->draft(), &DraftSession::replyChanged, this, &ConversationSession::replyChanged);
    connect(m_target, &ComposerTarget::linkRequested, this, &ConversationSession::linkRequested);
    connect(m_target, &ComposerTarget::callRequested, this, &ConversationSession::callRequested);
    if (auto *sender = qobject_cast<SendComposerTarget *>(m_target))
        connect(sender, &SendComposerTarget::miniAppRequested, this, &ConversationSession::miniAppRequested);
    connect(m_chat.get(), &ChatViewModel::paidRepeatConfirmationNeeded, this,
            [this](qint64 messageId, qint64 starCount) { detachTask(confirmPaidRepeat(messageId, starCount)); });
    connect(m_chat.get(), &ChatViewModel::chatDeleted, this,
            [this] { emit closeRequested(QStringLiteral("chatClosedAsDeleted")); });
    // Refused actions of the model (pin, delete, leave, ...) are reported here.
    connect(m_chat.get(), &ChatViewModel::toastRequested, this, [this](const QString &key, const QString &value1) {
        if (m_context)
            showToast(m_context,
                      value1.isEmpty() ? AppStrings::t(key) : AppStrings::t(key, {{QStringLiteral("value1"), value1}}));
    });
    emit started();
    // Opened with the decoy PIN the chat shows empty and loads nothing, until the app is
    // opened with the real PIN.
    m_decoy = AppLockController::shared().decoyActive();
    connect(&AppLockController::shared(), &AppLockController::changed, this, &ConversationSession::followDecoy);
    if (m_decoy) {
        emit decoyChanged();
    } else {
        m_opened = true;
        m_chat->open();
    }
}

void ConversationSession::followDecoy()
{
    const bool decoy = AppLockController::shared().decoyActive();
    if (decoy == m_decoy || !m_chat)
        return;
    m_decoy = decoy;
    emit decoyChanged();
    // A chat opened in the decoy state starts once it is left; an open one is only covered.
    if (!m_decoy && !m_opened) {
        m_opened = true;
        m_chat->open();
    }
}

void ConversationSession::setContext(QQuickItem *context)
{
    if (context == m_context)
        return;
    m_context = context;
    emit configured();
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
    if (!m_chat || !m_chat->canSendMessages())
        return;
    // The model sends text and photos again; in a paid chat it asks first (confirmPaidRepeat).
    m_chat->requestRepeat(messageId);
}

QCoro::Task<> ConversationSession::confirmPaidRepeat(qint64 messageId, qint64 starCount)
{
    QPointer<ConversationSession> self(this);
    ConfirmDialogOptions options;
    options.message = AppStrings::t(QStringLiteral("composerPaidMessageCost"),
                                    {{QStringLiteral("value1"), QString::number(starCount)}});
    options.confirmText = QStringLiteral("composerSend");
    const bool yes = co_await prompts().confirm(QStringLiteral("composerSendPaidMessageQuestion"), options);
    if (self && yes && m_chat)
        m_chat->confirmRepeat(messageId);
}

ScreenPrompts &ConversationSession::prompts()
{
    if (m_prompts)
        return *m_prompts;
    m_pagePrompts.setPage(m_context);
    return m_pagePrompts;
}

bool ConversationSession::mentionSender(qint64 messageId)
{
    if (!m_chat || !m_target || !m_chat->isGroupOrChannel())
        return false;
    const ChatMessagePtr m = m_chat->messageById(messageId);
    if (!m || m->senderName.value_or(QString()).trimmed().isEmpty())
        return false;
    // The model records the mention, so it is sent as a mention of that user.
    m_chat->draft()->insertMention(m);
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

void ConversationSession::pressButton(QQuickItem *context, qint64 messageId, int row, int column)
{
    if (!m_chat)
        return;
    const ChatMessagePtr message = m_chat->messageById(messageId);
    if (!message)
        return;
    const MessageButtonRows rows = BubbleBlocks::inlineButtonRows(message->buttonRows);
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return;
    const MessageButton button = rows[row][column];
    // A callback without a link or a text to copy waits for the bot's answer here.
    const bool plainCallback = button.isCallback() && !(button.url && !button.url->isEmpty())
        && !(button.userId && *button.userId >= 1) && !button.copyText && !button.isWebApp();
    if (plainCallback) {
        detachTask(answerButton(context, messageId, button));
        return;
    }
    PressOpener opener(this, context);
    OpenerChat chat{m_chat->chatId(), m_chat->peerUserId(), m_chat->isGroupOrChannel(),
                    m_chat->isBot(),  m_chat->myUserId(),   QString(),
                    m_chat->title()};
    TranscriptOpeners(&opener, m_chat.get(), BubbleLinkHosts::fromPreferences().shortHost)
        .pressMessageButton(chat, message, button);
}

QCoro::Task<> ConversationSession::answerButton(QPointer<QQuickItem> context, qint64 messageId, MessageButton button)
{
    QPointer<ConversationSession> self(this);
    QPointer<ChatViewModel> chat(m_chat.get());
    QJsonObject answer;
    try {
        answer = co_await chat->answerCallbackButton(messageId, button);
    } catch (const std::exception &) {
        if (self && context)
            self->toast(context, QStringLiteral("topicPostContentActionFailed"));
        co_return;
    }
    if (!self || !context || !context->window())
        co_return;
    const QString url = answer.value(QStringLiteral("url")).toString();
    const QString text = answer.value(QStringLiteral("text")).toString();
    if (!url.isEmpty())
        emit self->linkRequested(url);
    else if (!text.isEmpty())
        self->toast(context, text);
}

bool ConversationSession::performMessageAction(int action, qint64 messageId)
{
    if (!m_chat || !m_target)
        return false;
    const ChatMessagePtr message = m_chat->messageById(messageId);
    switch (MessageAction(action)) {
    case MessageAction::edit:
        if (message)
            m_target->setEdit(message);
        return true;
    case MessageAction::reply:
        if (message)
            m_target->setReply(message);
        return true;
    case MessageAction::pinTodo:
        m_chat->requestPin(messageId);
        return true;
    case MessageAction::unpinTodo:
        m_chat->requestUnpin(messageId);
        return true;
    case MessageAction::translate:
        translate(messageId);
        return true;
    case MessageAction::replies:
        emit repliesRequested(messageId);
        return true;
    case MessageAction::selectText:
        if (message && !message->text.isEmpty())
            emit textSelectionRequested(message->text);
        return true;
    default:
        return false;
    }
}

ReactionUsersModel *ConversationSession::makeReactionUsers(qint64 messageId, int reactionIndex)
{
    const ChatMessagePtr message = m_chat ? m_chat->messageById(messageId) : nullptr;
    if (!message || message->reactions.isEmpty())
        return nullptr;
    const MessageReaction openedFor = message->reactions.value(reactionIndex, message->reactions.first());
    auto *users = new ReactionUsersModel(m_chat.get(), message, openedFor);
    QQmlEngine::setObjectOwnership(users, QQmlEngine::JavaScriptOwnership);
    return users;
}

void ConversationSession::cancelSending(qint64 messageId)
{
    if (m_chat && messageId)
        m_chat->cancelSendingMessage(messageId);
}

ChatPickerModel *ConversationSession::makeChatPicker()
{
    auto *picker = new ChatPickerModel(m_client);
    QQmlEngine::setObjectOwnership(picker, QQmlEngine::JavaScriptOwnership);
    return picker;
}

TranslationController &ConversationSession::translation() const
{
    return m_translation ? *m_translation : TranslationController::shared();
}

void ConversationSession::setTranslationController(TranslationController *controller) { m_translation = controller; }

bool ConversationSession::translationEnabled() const { return translation().enabled(); }

void ConversationSession::translate(qint64 messageId)
{
    const TranslationController &settings = translation();
    const QString target = settings.targetLanguageCode();
    const TranslationProvider provider = settings.provider();
    if (provider == TranslationProvider::tdlib) {
        m_chat->requestTranslate(messageId, target);
        return;
    }
    const ChatMessagePtr message = m_chat->messageById(messageId);
    if (!message || message->text.trimmed().isEmpty())
        return;
    const QString text = message->text;
    std::function<QCoro::Task<QString>()> fetch;
    if (TranslationProviders::isOnDevice(provider)) {
        fetch = [text, target] { return NativeTranslationApi::translate(text, target); };
    } else {
        const TranslationServiceOptions options = TranslationServiceOptions::from(settings);
        fetch = [text, target, options] { return ThirdPartyTranslationApi::translate(text, target, options); };
    }
    m_chat->requestTranslateExternally(messageId, target, std::move(fetch));
}

void ConversationSession::requestTopicSelector(QQuickItem *context)
{
    if (m_chat && m_chat->isForum())
        detachTask(showTopicSelector(context));
}

void ConversationSession::openTopicMode(qint64 topicId)
{
    if (!m_chat || !m_chat->isForum())
        return;
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Channel);
    emit topicModeRequested(topicId);
}

QCoro::Task<> ConversationSession::showTopicSelector(QPointer<QQuickItem> context)
{
    QPointer<ConversationSession> self(this);
    if (m_chat->forumTopics().isEmpty() && !m_chat->forumTopicsLoading())
        co_await m_chat->loadForumTopics();
    if (!self || !context || !m_chat)
        co_return;
    if (m_chat->forumTopics().isEmpty()) {
        toast(context,
              m_chat->forumTopicsLoading() ? QStringLiteral("chatLoadingTopics") : QStringLiteral("chatNoTopics"));
        co_return;
    }
    emit topicsReady();
}
