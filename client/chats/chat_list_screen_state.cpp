#include "chat_list_screen_state.h"

#include "detached_task.h"

#include "components/client_context.h"
#include "components/confirm_dialog.h"
#include "components/toast.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "settings/proxy_config.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"
#include "tdlib/td_requests.h"
#include "tdlib/user_store.h"
#include "theme/appearance_options.h"
#include "theme/display_settings.h"

#include <QQuickItem>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QVariantMap actionMap(const ChatListScreenState::Action &action)
{
    return {{u"labelKey"_s, action.labelKey}, {u"color"_s, action.color}, {u"id"_s, action.id}};
}

int placementSetting()
{
    const DisplaySettings *settings = DisplaySettings::current();
    return settings ? int(settings->groupAssistantPlacement()) : int(GroupAssistantPlacement::SecondScreen);
}

} // namespace

ChatListScreenState::ChatListScreenState(QObject *parent) : ChatListScreenState(nullptr, parent) {}

ChatListScreenState::ChatListScreenState(TdClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    // The archive row's place follows the list's height (rows per screen), not its offset.
    connect(this, &ChatListScreenState::geometryChanged, this, &ChatListScreenState::updateArchive);
    if (DisplaySettings *settings = DisplaySettings::current())
        connect(settings, &DisplaySettings::groupAssistantPlacementChanged, this, &ChatListScreenState::updateArchive);
}

ChatListScreenState::~ChatListScreenState()
{
    if (m_userSubscription >= 0 && m_subscribedClient)
        m_subscribedClient->updates().unsubscribe(m_userSubscription);
}

TdClient *ChatListScreenState::client() const
{
    if (m_model)
        return m_model->client();
    // Its maker's client, else the client of the engine that made it.
    return m_client ? m_client : ClientContext::of(this);
}

void ChatListScreenState::setViewModel(ChatListViewModel *model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &ChatListViewModel::changed, this, &ChatListScreenState::onModelChanged);
    emit viewModelChanged();
    updateArchive();
}

void ChatListScreenState::setController(ChatListController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        // Marking everything read is never repeated for a command an earlier screen performed.
        m_handledMarkAllRead = m_controller->markAllReadPerformed();
        connect(m_controller, &ChatListController::changed, this, &ChatListScreenState::onControllerRequest);
    }
    emit controllerChanged();
    if (m_started)
        onControllerRequest();
}

void ChatListScreenState::setSelectedChatId(qint64 id)
{
    if (m_selectedChatId == id)
        return;
    m_selectedChatId = id;
    emit selectedChatIdChanged();
}

void ChatListScreenState::setContextItem(QQuickItem *item)
{
    if (m_context == item)
        return;
    m_context = item;
    emit contextItemChanged();
}

void ChatListScreenState::setSearchShown(bool shown)
{
    if (m_searchShown == shown)
        return;
    m_searchShown = shown;
    emit geometryChanged();
}

void ChatListScreenState::setListHeight(double height)
{
    if (m_listHeight == height)
        return;
    m_listHeight = height;
    emit geometryChanged();
}

void ChatListScreenState::setListOffset(double offset)
{
    if (m_listOffset == offset)
        return;
    m_listOffset = offset;
    emit scrollChanged();
}

void ChatListScreenState::setListMaxOffset(double offset)
{
    if (m_listMaxOffset == offset)
        return;
    m_listMaxOffset = offset;
    emit scrollChanged();
}

void ChatListScreenState::setListAttached(bool attached)
{
    if (m_listAttached == attached)
        return;
    m_listAttached = attached;
    emit scrollChanged();
}

int ChatListScreenState::rowsPerScreen() const { return std::max(1, int(std::ceil(m_listHeight / kRowHeight))); }

QString ChatListScreenState::myName() const { return m_myName.isEmpty() ? AppStrings::t(u"chatMeLabel"_s) : m_myName; }

// ---- start

void ChatListScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_model)
        m_model->onAppear();
    ProxyUsableFlag &flag = ProxyConfig::usableListenable();
    m_proxyUsable = flag.value();
    connect(&flag, &ProxyUsableFlag::changed, this, [this](bool usable) {
        if (usable == m_proxyUsable)
            return;
        m_proxyUsable = usable;
        emit proxyUsableChanged();
    });
    m_subscribedClient = client();
    m_userSubscription
        = m_subscribedClient->updates().subscribe(this, {"updateUser"}, [this](const QJsonObject &update) {
              const auto user = TdJson::obj(update, "user"_L1);
              if (user && m_myUserId != 0 && TdJson::integer(*user, "id"_L1) == m_myUserId)
                  detach(loadMe());
          });
    detach(loadMe());
    detach(loadProxyStatus());
    onControllerRequest();
}

QCoro::Task<> ChatListScreenState::loadMe()
{
    QPointer<ChatListScreenState> self(this);
    QJsonObject me;
    try {
        me = co_await client()->query(TdRequests::getMe());
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    const QString name = TDParse::userName(me);
    if (!name.isEmpty())
        m_myName = name;
    const auto photo = TDParse::smallPhoto(TdJson::obj(me, "profile_photo"_L1));
    m_myPhotoFileId = photo ? photo->id : 0;
    m_myEmojiStatusId = TdUser::emojiStatusIdOf(me);
    m_myIsPremium = TdJson::boolean(me, "is_premium"_L1).value_or(false);
    m_myUserId = TdJson::integer(me, "id"_L1).value_or(0);
    emit meChanged();
}

QCoro::Task<> ChatListScreenState::loadProxyStatus()
{
    QPointer<ChatListScreenState> self(this);
    const ProxyConfig config = co_await ProxyConfig::load();
    Q_UNUSED(config);
    if (!self)
        co_return;
    const bool usable = ProxyConfig::usableListenable().value();
    if (usable != m_proxyUsable) {
        m_proxyUsable = usable;
        emit proxyUsableChanged();
    }
}

// ---- model and shell commands

void ChatListScreenState::onModelChanged()
{
    if (!m_model)
        return;
    const QString notice = m_model->notice();
    if (!notice.isEmpty()) {
        m_model->clearNotice();
        if (m_context)
            showToast(m_context, notice);
    }
    updateArchive();
    if (m_pendingScroll)
        tryScrollToFirstUnread();
}

void ChatListScreenState::onControllerRequest()
{
    if (!m_started || !m_controller)
        return;
    ChatListController &c = *m_controller;
    if (c.markAllReadRequests() > m_handledMarkAllRead) {
        m_handledMarkAllRead = c.markAllReadRequests();
        c.noteMarkAllReadPerformed(m_handledMarkAllRead);
        if (m_model)
            m_model->markAllRead();
    }
    if (c.scrollRequests() > m_handledScroll)
        beginScrollRequest(c.scrollRequests(), c.scrollToFirstUnread());
    if (c.openSearchRequests() > m_handledOpenSearch) {
        m_handledOpenSearch = c.openSearchRequests();
        emit searchRequested();
    }
    if (c.navigateRequests() > m_handledNavigate) {
        m_handledNavigate = c.navigateRequests();
        navigateRelative(c.navigateDelta());
    }
    if (c.activateRequests() > m_handledActivate) {
        m_handledActivate = c.activateRequests();
        activateKeyboardSelection();
    }
}

// ---- scrolling

void ChatListScreenState::onScrolled()
{
    if (m_model && m_listAttached && std::max(0.0, m_listMaxOffset - m_listOffset) < 512)
        m_model->loadMore();
}

void ChatListScreenState::beginScrollRequest(int id, bool toFirstUnread)
{
    m_pendingScroll = id;
    m_pendingToFirstUnread = toFirstUnread;
    m_scrollRetries = 0;
    const quint64 ticket = ++m_scrollTicket;
    if (m_model) {
        m_model->selectAllFilter();
        m_model->loadMore();
    }
    // After the next frame, when the list has laid out.
    QMetaObject::invokeMethod(
        this,
        [this, ticket] {
            if (ticket == m_scrollTicket)
                tryScrollToFirstUnread();
        },
        Qt::QueuedConnection);
}

std::optional<int> ChatListScreenState::archiveIndexForUnread() const
{
    if (!m_model || !m_model->isAllFilter() || m_model->archivedChats()->count() == 0)
        return std::nullopt;
    // The top placement stands at 0.
    const int index = archiveRowIndex();
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

std::optional<double> ChatListScreenState::firstUnreadOffset(const QList<ChatSummaryPtr> &chats, bool searchShown,
                                                             std::optional<int> archiveIndex, double maxOffset)
{
    for (int a = 0; a < chats.size(); ++a) {
        const ChatSummary &chat = *chats.at(a);
        if ((chat.unreadCount >= 1 && !chat.isMuted) || chat.isMarkedAsUnread) {
            const int index = (archiveIndex && a >= *archiveIndex) ? a + 1 : a;
            return std::min((searchShown ? kSearchBand : 0) + index * kRowHeight, std::max(0.0, maxOffset));
        }
    }
    return std::nullopt;
}

void ChatListScreenState::tryScrollToFirstUnread()
{
    if (!m_pendingScroll || !m_model)
        return;
    if (!m_listAttached) {
        retryScroll();
        return;
    }
    const std::optional<double> unread
        = firstUnreadOffset(m_model->chats(), m_searchShown, archiveIndexForUnread(), m_listMaxOffset);
    if (!unread && m_pendingToFirstUnread) {
        m_model->loadMore();
        retryScroll();
        return;
    }
    const double target = !unread ? 0 : (m_toggleTargetsUnread ? *unread : 0);
    m_toggleTargetsUnread = !unread || target == 0;
    finishScrollRequest(target);
}

void ChatListScreenState::finishScrollRequest(double target)
{
    m_handledScroll = std::max(m_handledScroll, m_pendingScroll.value_or(0));
    m_pendingScroll.reset();
    ++m_scrollTicket;
    animateTo(target);
}

void ChatListScreenState::retryScroll()
{
    if (++m_scrollRetries > kScrollRetries) {
        m_toggleTargetsUnread = true;
        finishScrollRequest(0);
        return;
    }
    const quint64 ticket = m_scrollTicket;
    QPointer<ChatListScreenState> self(this);
    detach([](QPointer<ChatListScreenState> self, quint64 ticket) -> QCoro::Task<> {
        co_await Clock::shared().sleep(kScrollRetryDelay);
        if (self && self->m_scrollTicket == ticket)
            self->tryScrollToFirstUnread();
    }(self, ticket));
}

void ChatListScreenState::animateTo(double target)
{
    if (!m_listAttached)
        return;
    const double clamped = std::clamp(target, 0.0, std::max(0.0, m_listMaxOffset));
    const double distance = std::abs(clamped - m_listOffset);
    if (distance < 1)
        return;
    emit scrollTo(clamped, int(std::lround(std::clamp(0.22 * distance + 220, 260.0, 520.0))));
}

// ---- keyboard selection and opening

void ChatListScreenState::openChat(qint64 chatId) { emit chatOpened(chatId); }

void ChatListScreenState::navigateRelative(int delta)
{
    if (!m_model || m_model->count() == 0 || delta == 0)
        return;
    const int count = m_model->count();
    const int current = m_selectedChatId != 0 ? m_model->rowOf(m_selectedChatId) : -1;
    const int next = current < 0 ? (delta < 1 ? count - 1 : 0) : std::clamp(current + delta, 0, count - 1);
    openChat(m_model->chatIdAt(next));
    ensureChatVisible(next);
}

void ChatListScreenState::activateKeyboardSelection()
{
    if (!m_model)
        return;
    if (m_selectedChatId == 0) {
        navigateRelative(1);
        return;
    }
    if (m_model->rowOf(m_selectedChatId) >= 0)
        openChat(m_selectedChatId);
}

void ChatListScreenState::ensureChatVisible(int index)
{
    if (!m_listAttached)
        return;
    const double top = (m_searchShown ? kSearchBand : 0) + index * kRowHeight;
    if (m_listOffset > top || m_listOffset + m_listHeight < top + kRowHeight) {
        const double target = std::clamp(top, 0.0, std::max(0.0, m_listMaxOffset));
        if (std::abs(target - m_listOffset) >= 1)
            emit scrollTo(target, 180);
    }
}

// ---- the archive row

int ChatListScreenState::archiveInsertionIndex(const QList<ChatSummaryPtr> &chats,
                                               const QList<ChatSummaryPtr> &archived, int placement, int rowsPerScreen)
{
    if (chats.isEmpty())
        return 0;
    switch (placement) {
    case GroupAssistantPlacement::Top:
        return 0;
    case GroupAssistantPlacement::Chronological: {
        const qint64 d = archived.isEmpty() ? 0 : archived.first()->lastMessageDate;
        if (d > 0) {
            for (int i = 0; i < chats.size(); ++i) {
                if (chats.at(i)->lastMessageDate < d)
                    return i;
            }
        }
        return int(chats.size());
    }
    default:
        return std::min(int(chats.size()), rowsPerScreen + 1);
    }
}

int ChatListScreenState::archiveRowIndex() const
{
    if (!m_model || !m_model->isAllFilter() || m_model->archivedChats()->count() == 0 || m_model->count() == 0)
        return -1;
    return archiveInsertionIndex(m_model->chats(), m_model->archivedChatList(), placementSetting(), rowsPerScreen());
}

void ChatListScreenState::updateArchive()
{
    const int index = archiveRowIndex();
    const bool top = placementSetting() == GroupAssistantPlacement::Top && index >= 0;
    if (index != m_archiveIndex) {
        m_archiveIndex = index;
        emit archiveChanged();
    }
    if (top != m_archiveAtTop) {
        m_archiveAtTop = top;
        emit archiveAtTopChanged();
    }
}

QString ChatListScreenState::filterTitle(int index) const
{
    const QList<ChatFilterOption> options = m_model ? m_model->filterOptions() : QList<ChatFilterOption>();
    return index >= 0 && index < options.size() ? options.at(index).title : QString();
}

// ---- row actions

QList<ChatListScreenState::Action> ChatListScreenState::actionsForChat(const ChatSummary &chat)
{
    const Action markUnread{u"chatListMarkUnread"_s, QColor::fromRgba(0xFFF5A623), u"markUnread"_s};
    if (chat.isProxySponsored) {
        const QColor brand = QColor(); // the view paints the brand colour for an invalid one
        return {{u"chatListProxySponsorJoin"_s, brand, u"join"_s}, markUnread};
    }
    if (chat.isPinned)
        return {markUnread, {u"chatListUnpin"_s, QColor::fromRgba(0xFF8E8E93), u"unpin"_s}};
    return {{u"chatInfoPin"_s, QColor::fromRgba(0xFF3C8CF0), u"pin"_s},
            markUnread,
            {u"chatDelete"_s, QColor::fromRgba(0xFFFA5151), u"delete"_s}};
}

QVariantList ChatListScreenState::actionsFor(qint64 chatId) const
{
    QVariantList out;
    const ChatSummaryPtr chat = m_model ? m_model->chatById(chatId) : nullptr;
    if (!chat)
        return out;
    for (const Action &action : actionsForChat(*chat))
        out << actionMap(action);
    return out;
}

QPointF ChatListScreenState::menuPosition(double x, double y, double width, double height, double topInset,
                                          double bottomInset, int entries) const
{
    constexpr double menuWidth = 200;
    // A window too small for the menu keeps it at the near edge instead of crossing the bounds.
    const double left = std::max(8.0, std::min(x, width - menuWidth - 8));
    const double menuHeight = entries * 44 + 8;
    const double top = std::max(topInset + 8, std::min(y, height - menuHeight - bottomInset - 8));
    return {left, top};
}

void ChatListScreenState::runAction(qint64 chatId, const QString &actionId)
{
    if (!m_model)
        return;
    // The chat may have gone while its menu was open.
    const ChatSummaryPtr chat = m_model->chatById(chatId);
    if (!chat)
        return;
    if (actionId == u"join")
        m_model->joinSponsoredChat(chatId);
    else if (actionId == u"markUnread")
        m_model->markUnread(chatId);
    else if (actionId == u"pin" || actionId == u"unpin")
        m_model->togglePin(chatId);
    else if (actionId == u"delete")
        detach(confirmAndDelete(chat));
}

ChatListScreenState::DeleteConfirmation ChatListScreenState::deleteConfirmation(const ChatSummary &chat)
{
    if (chat.kind == ChatKind::secret)
        return {u"secretChatDelete"_s, u"secretChatDeleteConfirm"_s, u"secretChatDelete"_s, false};
    if (chat.kind == ChatKind::group) {
        const QString title = chat.isSavedMessages ? AppStrings::t(u"savedMessagesTitle"_s) : chat.title;
        return {u"chatInfoLeaveGroup"_s,
                AppStrings::t(u"chatListLeaveAndDeleteGroupConfirmation"_s, {{u"value1"_s, title}}),
                u"chatInfoLeaveGroup"_s, true};
    }
    return {u"chatListDeleteChatQuestion"_s, u"chatInfoClearHistoryDescription"_s, u"chatDelete"_s, false};
}

QString ChatListScreenState::deleteFailureText(const QString &message)
{
    return message.trimmed().isEmpty() ? AppStrings::t(u"chatDelete"_s) : message;
}

QCoro::Task<> ChatListScreenState::confirmAndDelete(ChatSummaryPtr chat)
{
    QPointer<ChatListScreenState> self(this);
    const DeleteConfirmation ask = deleteConfirmation(*chat);
    ConfirmDialogOptions options;
    options.message = ask.message;
    options.confirmText = ask.confirmKey;
    options.destructive = true;
    if (!m_context)
        co_return;
    const bool confirmed = co_await confirmDialog(m_context, ask.titleKey, options);
    if (!self || !confirmed || !m_model)
        co_return;
    QPointer<ChatListViewModel> model = m_model;
    QString failure;
    bool failed = false;
    try {
        if (ask.leave)
            co_await model->leaveAndDeleteChat(chat);
        else
            co_await model->deleteChat(chat);
    } catch (const std::exception &e) {
        failed = true;
        failure = ChatListViewModel::errorText(e);
    } catch (...) {
        failed = true;
    }
    if (!self || !failed || !m_context)
        co_return;
    showToast(m_context, deleteFailureText(failure));
}
