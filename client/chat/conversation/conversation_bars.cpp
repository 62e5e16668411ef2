#include "conversation_bars.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "components/toast.h"
#include "l10n/app_strings.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ConversationBar {

Kind choose(const Inputs &in)
{
    if (in.editing)
        return Composer;
    if (in.isBot && in.initialLoadDone && !in.hasVisibleMessages && !in.botStarted && in.canSendMessages)
        return BotStart;
    if (in.canSendMessages)
        return Composer;
    if (!in.isMember && in.canJoin)
        return Join;
    if (in.isChannel && in.isMember)
        return ChannelMute;
    return Disabled;
}

bool showsJoinPage(bool isMember, bool canJoin, bool hasVisibleMessages)
{
    return !isMember && canJoin && !hasVisibleMessages;
}

QString joinLabelKey(bool requestSent, bool joinByRequest, bool isChannel)
{
    if (requestSent)
        return u"chatJoinRequestSent"_s;
    if (joinByRequest)
        return u"chatRequestToJoin"_s;
    return isChannel ? u"chatJoinChannel"_s : u"chatJoinGroup"_s;
}

} // namespace ConversationBar

namespace {

QJsonObject muteRequest(qint64 chatId, bool mute)
{
    QJsonObject settings{{u"@type"_s, u"chatNotificationSettings"_s},
                         {u"use_default_mute_for"_s, false},
                         {u"mute_for"_s, mute ? 2147483647 : 0}};
    for (const char *name : {"use_default_sound", "use_default_show_preview", "use_default_mute_stories",
                             "use_default_story_sound", "use_default_show_story_poster",
                             "use_default_disable_pinned_message_notifications",
                             "use_default_disable_mention_notifications"})
        settings.insert(QLatin1StringView(name), true);
    return {{u"@type"_s, u"setChatNotificationSettings"_s}, {u"chat_id"_s, chatId}, {u"notification_settings"_s, settings}};
}

QCoro::Task<ChatAnswer> ask(ChatViewModel *chat, QJsonObject request)
{
    return askChat(chat->tdClient(), std::move(request), ChatViewModel::kRequestLimit);
}

} // namespace

ConversationBars::ConversationBars(QObject *parent) : QObject(parent) {}

void ConversationBars::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    if (m_chat)
        disconnect(m_chat, nullptr, this, nullptr);
    m_chat = chat;
    reset();
    if (m_chat) {
        connect(m_chat, &ChatViewModel::changed, this, &ConversationBars::changed);
        connect(m_chat->messages(), &QAbstractItemModel::rowsInserted, this, &ConversationBars::changed);
        connect(m_chat->messages(), &QAbstractItemModel::rowsRemoved, this, &ConversationBars::changed);
        connect(m_chat->messages(), &QAbstractItemModel::modelReset, this, &ConversationBars::changed);
    }
    emit chatChanged();
    emit changed();
}

void ConversationBars::setContext(QQuickItem *context)
{
    if (context == m_context)
        return;
    m_context = context;
    emit chatChanged();
}

void ConversationBars::report(const QString &text)
{
    if (m_context)
        showToast(m_context, text);
    emit toastRequested(text);
}

void ConversationBars::reset()
{
    ++m_generation;
    m_joinRequestSent = m_joining = m_botStarted = m_leaving = false;
    m_pendingMuted.reset();
}

void ConversationBars::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    emit changed();
}

ConversationBar::Kind ConversationBars::bar() const
{
    if (!m_chat)
        return ConversationBar::Disabled;
    ConversationBar::Inputs in;
    in.editing = m_editing;
    in.isBot = m_chat->isBot();
    in.initialLoadDone = m_chat->initialLoadDone();
    in.hasVisibleMessages = !m_chat->visibleMessages().isEmpty();
    in.botStarted = m_botStarted;
    in.canSendMessages = m_chat->canSendMessages();
    in.isMember = m_chat->isMember();
    in.canJoin = m_chat->canJoin();
    in.isChannel = m_chat->isChannel();
    return ConversationBar::choose(in);
}

bool ConversationBars::showJoinPage() const
{
    return m_chat && ConversationBar::showsJoinPage(m_chat->isMember(), m_chat->canJoin(),
                                                    !m_chat->visibleMessages().isEmpty());
}

QString ConversationBars::joinLabelKey() const
{
    return m_chat ? ConversationBar::joinLabelKey(m_joinRequestSent, m_chat->joinByRequest(), m_chat->isChannel())
                  : QString();
}

QString ConversationBars::joinPageLabelKey() const
{
    return m_joinRequestSent ? u"chatJoinRequestPending"_s : joinLabelKey();
}

QString ConversationBars::disabledText() const
{
    const QString notice = m_chat ? m_chat->composerNotice() : QString();
    return notice.isEmpty() ? AppStrings::t(u"chatCannotSendMessages"_s) : notice;
}

bool ConversationBars::muted() const
{
    if (m_pendingMuted)
        return *m_pendingMuted;
    return m_chat && m_chat->isMuted();
}

QString ConversationBars::muteLabelKey() const { return muted() ? u"chatUnmute"_s : u"callMute"_s; }

bool ConversationBars::restricted() const { return m_chat && m_chat->tosRestricted(); }

QString ConversationBars::memberCountText() const
{
    if (!m_chat || m_chat->memberCount() <= 0)
        return {};
    return AppStrings::t(u"chatMemberCount"_s, {{u"value1"_s, QString::number(m_chat->memberCount())}});
}

bool ConversationBars::roundedAvatar() const { return m_chat && m_chat->isGroupOrChannel(); }

void ConversationBars::join()
{
    if (!m_chat || m_joining || m_joinRequestSent)
        return;
    QPointer<ConversationBars> self(this);
    QPointer<ChatViewModel> chat = m_chat;
    const quint64 generation = m_generation;
    m_joining = true;
    emit changed();
    QJsonObject request{{u"@type"_s, u"joinChat"_s}, {u"chat_id"_s, m_chat->chatId()}};
    detachTask([](QPointer<ConversationBars> self, QPointer<ChatViewModel> chat, quint64 generation,
                  QJsonObject request) -> QCoro::Task<> {
        const ChatAnswer answer = co_await ask(chat, std::move(request));
        if (!self || !chat || self->m_generation != generation)
            co_return;
        self->finishJoin(answer);
    }(self, chat, generation, std::move(request)));
}

void ConversationBars::finishJoin(const ChatAnswer &answer)
{
    m_joining = false;
    const QString result = answer ? answer.value->value(u"@type"_s).toString() : QString();
    if (result == u"chatJoinResultRequestSent"_s || (!answer && answer.error.contains(u"INVITE_REQUEST_SENT"_s))) {
        m_joinRequestSent = true;
    } else if (!answer) {
        report(AppStrings::t(u"chatJoinFailed"_s, {{u"value1"_s, answer.error}}));
    } else if (result != u"chatJoinResultSuccess"_s && result != u"ok"_s) {
        // Declined, or an approval this client cannot give.
        report(AppStrings::t(u"chatJoinNotCompleted"_s));
    }
    // A success shows through the membership update TDLib sends.
    emit changed();
}

void ConversationBars::startBot()
{
    if (!m_chat || !m_chat->isBot() || m_botStarted || !m_chat->peerUserId())
        return;
    QPointer<ConversationBars> self(this);
    QPointer<ChatViewModel> chat = m_chat;
    const quint64 generation = m_generation;
    const qint64 botId = *m_chat->peerUserId();
    m_botStarted = true;
    if (!m_chat->draftText().isEmpty())
        m_chat->setDraft(QString());
    emit changed();
    QJsonObject request{{u"@type"_s, u"sendBotStartMessage"_s},
                        {u"bot_user_id"_s, botId},
                        {u"chat_id"_s, m_chat->chatId()},
                        {u"parameter"_s, QString()}};
    detachTask([](QPointer<ConversationBars> self, QPointer<ChatViewModel> chat, quint64 generation,
                  QJsonObject request) -> QCoro::Task<> {
        const ChatAnswer answer = co_await ask(chat, std::move(request));
        if (!self || !chat || self->m_generation != generation || answer)
            co_return;
        self->finishBotStart(answer);
    }(self, chat, generation, std::move(request)));
}

void ConversationBars::toggleMute()
{
    if (!m_chat || m_pendingMuted)
        return;
    QPointer<ConversationBars> self(this);
    QPointer<ChatViewModel> chat = m_chat;
    const quint64 generation = m_generation;
    const bool mute = !muted();
    m_pendingMuted = mute;
    emit changed();
    detachTask([](QPointer<ConversationBars> self, QPointer<ChatViewModel> chat, quint64 generation,
                  QJsonObject request) -> QCoro::Task<> {
        [[maybe_unused]] const ChatAnswer answer = co_await ask(chat, std::move(request));
        if (!self || self->m_generation != generation)
            co_return;
        // Accepted: the model has the new state from TDLib's update; refused: the old one shows again.
        self->m_pendingMuted.reset();
        emit self->changed();
    }(self, chat, generation, muteRequest(m_chat->chatId(), mute)));
}

void ConversationBars::leave()
{
    if (!m_chat || m_leaving)
        return;
    QPointer<ConversationBars> self(this);
    QPointer<ChatViewModel> chat = m_chat;
    const quint64 generation = m_generation;
    m_leaving = true;
    emit changed();
    QJsonObject request{{u"@type"_s, u"leaveChat"_s}, {u"chat_id"_s, m_chat->chatId()}};
    detachTask([](QPointer<ConversationBars> self, QPointer<ChatViewModel> chat, quint64 generation,
                  QJsonObject request) -> QCoro::Task<> {
        const ChatAnswer answer = co_await ask(chat, std::move(request));
        if (!self || self->m_generation != generation)
            co_return;
        self->finishLeave(answer);
    }(self, chat, generation, std::move(request)));
}

void ConversationBars::finishBotStart(const ChatAnswer &answer)
{
    m_botStarted = false;
    report(AppStrings::t(u"chatBotStartFailed"_s, {{u"value1"_s, answer.error}}));
    emit changed();
}

void ConversationBars::finishLeave(const ChatAnswer &answer)
{
    m_leaving = false;
    emit changed();
    if (answer)
        emit closeRequested();
    else
        report(AppStrings::t(u"chatRestrictedLeaveFailed"_s, {{u"value1"_s, answer.error}}));
}

void ConversationBars::acknowledgeRestriction() { emit closeRequested(); }
