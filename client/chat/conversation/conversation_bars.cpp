/*
 * Decides which bar, join page and labels an open chat shows, and runs the actions behind their
 * buttons. The choices are plain functions of flags, which the class reads from the chat model on
 * each call, so it keeps only the editing state and its in-flight flags. Signals from the model
 * and its rows go through a diff that passes on real changes only. Actions run as detached tasks
 * stamped with a generation number; switching chats raises that number, so a task begun for the
 * previous chat cannot alter the flags of the new one.
 */
#include "conversation_bars.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "l10n/app_strings.h"

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace ConversationBar {

// The first rule that fits wins, so the order matters. A member of a channel who may write gets
// the composer rather than the mute bar, and editing overrides everything.
Kind choose(const Inputs &in)
{
    if (in.editing)
        return Composer;
    // Has to stand before the general writing rule, which would otherwise claim every such chat,
    // as this case also requires the right to write. Waiting for the initial load keeps the start
    // bar from flashing up while the messages are still on their way.
    if (in.isBot && in.initialLoadDone && !in.hasVisibleMessages && !in.botStarted && in.canSendMessages)
        return BotStart;
    if (in.canSendMessages)
        return Composer;
    if (!in.isMember && in.canJoin)
        return Join;
    if (in.isChannel && in.isMember)
        return ChannelMute;
    // Left for those who can neither write nor join, and for group members who may not write.
    return Disabled;
}

bool showsJoinPage(bool isMember, bool canJoin, bool hasVisibleMessages)
{
    return !isMember && canJoin && !hasVisibleMessages;
}

// A request already sent outranks the kind of chat, and the need for approval outranks the channel
// or group wording.
QString joinLabelKey(bool requestSent, bool joinByRequest, bool isChannel)
{
    if (requestSent)
        return u"chatJoinRequestSent"_s;
    if (joinByRequest)
        return u"chatRequestToJoin"_s;
    return isChannel ? u"chatJoinChannel"_s : u"chatJoinGroup"_s;
}

} // namespace ConversationBar

ConversationBars::ConversationBars(QObject *parent) : QObject(parent) {}

// The old model is disconnected before the swap, so its signals no longer reach this object, and
// the flags are reset before anyone is told of the new chat. Null is accepted and leaves the bars
// without a chat.
void ConversationBars::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    if (m_chat)
        disconnect(m_chat, nullptr, this, nullptr);
    m_chat = chat;
    reset();
    if (m_chat) {
        // A stream of messages moves none of the bars: their bindings run again only for a change.
        connect(m_chat, &ChatViewModel::changed, this, &ConversationBars::follow);
        // Rows are watched as well because the start bar and the join page depend on whether any
        // message is visible.
        connect(m_chat->messages(), &QAbstractItemModel::rowsInserted, this, &ConversationBars::follow);
        connect(m_chat->messages(), &QAbstractItemModel::rowsRemoved, this, &ConversationBars::follow);
        connect(m_chat->messages(), &QAbstractItemModel::modelReset, this, &ConversationBars::follow);
        // The model's refusals, for the screen (which shows the model's toasts itself).
        connect(m_chat, &ChatViewModel::toastRequested, this, [this](const QString &key, const QString &value1) {
            emit toastRequested(value1.isEmpty() ? AppStrings::t(key) : AppStrings::t(key, {{u"value1"_s, value1}}));
        });
    }
    emit chatChanged();
    emit changed();
    // What was just told is what the next change is measured against.
    m_diff.moved(*this);
}

void ConversationBars::follow()
{
    if (m_diff.moved(*this))
        emit changed();
}

// Raising the generation cuts off tasks still running for the former chat. They will no longer
// lower their flags, so the flags are cleared here.
void ConversationBars::reset()
{
    ++m_generation;
    m_joining = m_leaving = m_muteInFlight = false;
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
    in.botStarted = m_chat->botStarted();
    in.canSendMessages = m_chat->canSendMessages();
    in.isMember = m_chat->isMember();
    in.canJoin = m_chat->canJoin();
    in.isChannel = m_chat->isChannel();
    return ConversationBar::choose(in);
}

bool ConversationBars::showJoinPage() const
{
    return m_chat
        && ConversationBar::showsJoinPage(m_chat->isMember(), m_chat->canJoin(), !m_chat->visibleMessages().isEmpty());
}

QString ConversationBars::joinLabelKey() const
{
    return m_chat
        ? ConversationBar::joinLabelKey(m_chat->joinRequestSent(), m_chat->joinByRequest(), m_chat->isChannel())
        : QString();
}

// Once a request is sent the page says it is pending, while the bar's own label says it was sent.
QString ConversationBars::joinPageLabelKey() const
{
    return joinRequestSent() ? u"chatJoinRequestPending"_s : joinLabelKey();
}

QString ConversationBars::disabledText() const
{
    const QString notice = m_chat ? m_chat->composerNotice() : QString();
    return notice.isEmpty() ? AppStrings::t(u"chatCannotSendMessages"_s) : notice;
}

bool ConversationBars::joinRequestSent() const { return m_chat && m_chat->joinRequestSent(); }

bool ConversationBars::botStarted() const { return m_chat && m_chat->botStarted(); }

bool ConversationBars::muted() const { return m_chat && m_chat->isMuted(); }

QString ConversationBars::muteLabelKey() const { return muted() ? u"chatUnmute"_s : u"callMute"_s; }

bool ConversationBars::restricted() const { return m_chat && m_chat->tosRestricted(); }

QString ConversationBars::memberCountText() const
{
    // A count of zero or less is treated as unknown and gives an empty text.
    if (!m_chat || m_chat->memberCount() <= 0)
        return {};
    return AppStrings::t(u"chatMemberCount"_s, {{u"value1"_s, QString::number(m_chat->memberCount())}});
}

bool ConversationBars::roundedAvatar() const { return m_chat && m_chat->isGroupOrChannel(); }

// A second press is ignored while a join is running or a request awaits approval.
void ConversationBars::join()
{
    if (!m_chat || m_joining || m_chat->joinRequestSent())
        return;
    m_joining = true;
    emit changed();
    // The model joins and reports a refusal; the page follows its membership.
    detachTask([](QPointer<ConversationBars> self, QPointer<ChatViewModel> chat, quint64 generation) -> QCoro::Task<> {
        co_await chat->joinChat();
        // If the chat was switched meanwhile, the flag now belongs to the new chat and must be
        // left alone.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_joining = false;
        emit self->changed();
    }(this, m_chat, m_generation));
}

void ConversationBars::startBot()
{
    if (!m_chat || !m_chat->isBot() || m_chat->botStarted())
        return;
    m_chat->sendBotStart();
}

// Presses during a running toggle are dropped. No signal is sent for this flag, as no property
// exposes it.
void ConversationBars::toggleMute()
{
    if (!m_chat || m_muteInFlight)
        return;
    m_muteInFlight = true;
    // The model flips the state at once and back on a refusal.
    detachTask([](QPointer<ConversationBars> self, QPointer<ChatViewModel> chat, quint64 generation) -> QCoro::Task<> {
        // An exception is swallowed so that the flag is still lowered; otherwise muting would stay
        // blocked until the chat is switched.
        try {
            co_await chat->toggleMute();
        } catch (const std::exception &) {}
        if (self && self->m_generation == generation)
            self->m_muteInFlight = false;
    }(this, m_chat, m_generation));
}

void ConversationBars::leave()
{
    if (!m_chat || m_leaving)
        return;
    m_leaving = true;
    emit changed();
    // The pointers and the generation are passed as arguments, not captured: a coroutine copies
    // its parameters into its frame, while captures would die with the temporary lambda at the
    // first suspension.
    detachTask([](QPointer<ConversationBars> self, QPointer<ChatViewModel> chat, quint64 generation) -> QCoro::Task<> {
        const bool left = co_await chat->runReported(chat->leaveChat(), u"chatRestrictedLeaveFailed"_s);
        if (!self || self->m_generation != generation)
            co_return;
        // The flag is lowered whether or not the leave succeeded, so the button works again after
        // a refusal; the screen is asked to close only on success.
        self->m_leaving = false;
        emit self->changed();
        if (left)
            emit self->closeRequested();
    }(this, m_chat, m_generation));
}

// Only asks the screen to close; the chat model is not called, so membership stays as it is.
void ConversationBars::acknowledgeRestriction() { emit closeRequested(); }
