#include "main_tab_view_model.h"

#include "app/app_version.h"
#include "app_review_prompt.h"
#include "chat/composer/custom_emoji_pack_store.h"
#include "chat/media/file_downloads.h"
#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/sticker_store.h"
#include "chats/chat_list_controller.h"
#include "chats/chat_list_view_model.h"
#include "components/client_context.h"
#include "desktop/unread_badge_model.h"
#include "notifications/chat_deep_link_controller.h"
#include "platform/preferences.h"
#include "tdlib/td_client.h"
#include "tdlib/td_image_loader.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QLoggingCategory>
#include <QQuickItem>
#include <QTimer>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcMainTabs, "vesk.app.tabs")

namespace {

struct TabItem {
    int index;
    const char *labelKey;
    const char *icon;
};

constexpr TabItem kTabs[] = {
    {MainTabViewModel::Messages, "tabMessages", "messages"},
    {MainTabViewModel::Channels, "tabChannels", "channels"},
    {MainTabViewModel::Contacts, "tabContacts", "contacts"},
    {MainTabViewModel::Moments, "tabMoments", "moments"},
};

} // namespace

MainTabViewModel::MainTabViewModel(TdClient *client, std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_chatListController(new ChatListController(this)),
      m_layout(new SplitLayoutState(prefs ? std::move(prefs) : Preferences::shared(), this))
{
    if (client)
        attach(client);
    setDeepLinks(&ChatDeepLinkController::shared());
    rememberSelection();
}

MainTabViewModel::~MainTabViewModel()
{
    if (m_chatList)
        m_chatList->dispose();
}

void MainTabViewModel::classBegin()
{
    if (!m_client) {
        if (TdClient *client = ClientContext::of(this))
            attach(client);
    }
}

void MainTabViewModel::attach(TdClient *client)
{
    m_client = client;
    m_chatList = new ChatListViewModel(client, this);
    m_chatList->onAppear();
    // The sticker, custom-emoji and file stores that the signed-in views share.
    StickerStore::shared().setClient(client);
    CustomEmojiPackStore::shared().setClient(client);
    CustomEmojiCenter::shared().setClient(client);
    static std::unique_ptr<TdFileDownloads> downloads;
    downloads = std::make_unique<TdFileDownloads>(TdFileCenter::of(*client));
    FileDownloads::setShared(downloads.get());
}

void MainTabViewModel::setDisplay(DisplaySettings *display)
{
    if (m_display == display)
        return;
    if (m_display)
        disconnect(m_display, nullptr, this, nullptr);
    m_display = display;
    if (display) {
        connect(display, &DisplaySettings::showChannelsTabChanged, this, &MainTabViewModel::settingsChanged);
        connect(display, &DisplaySettings::showMomentsTabChanged, this, &MainTabViewModel::settingsChanged);
        connect(display, &DisplaySettings::unreadBadgeModeChanged, this, [this] {
            if (badgeCount() != m_lastBadgeCount) {
                m_lastBadgeCount = badgeCount();
                emit badgeCountChanged();
            }
        });
    }
    emit displayChanged();
    settingsChanged();
    m_lastBadgeCount = badgeCount();
    emit badgeCountChanged();
}

void MainTabViewModel::setTheme(ThemeController *theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    emit themeChanged();
}

void MainTabViewModel::setUnread(UnreadBadgeModel *unread)
{
    if (m_unread == unread)
        return;
    if (m_unread)
        disconnect(m_unread, nullptr, this, nullptr);
    m_unread = unread;
    if (unread) {
        connect(unread, &UnreadBadgeModel::changed, this, [this] {
            if (badgeCount() != m_lastBadgeCount) {
                m_lastBadgeCount = badgeCount();
                emit badgeCountChanged();
            }
        });
    }
    emit unreadChanged();
    m_lastBadgeCount = badgeCount();
    emit badgeCountChanged();
}

void MainTabViewModel::setDeepLinks(ChatDeepLinkController *deepLinks)
{
    if (m_deepLinks == deepLinks)
        return;
    if (m_deepLinks)
        disconnect(m_deepLinks, nullptr, this, nullptr);
    m_deepLinks = deepLinks;
    if (deepLinks) {
        connect(deepLinks, &ChatDeepLinkController::changed, this, &MainTabViewModel::handlePendingChatDeepLink);
        // A request made before this view existed (a notification clicked while another
        // account was shown) opens once the view is up.
        QPointer<MainTabViewModel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->handlePendingChatDeepLink();
        });
    }
    emit deepLinksChanged();
}

QList<int> MainTabViewModel::visibleIndexes() const
{
    QList<int> visible;
    for (const TabItem &tab : kTabs) {
        if (tab.index == Channels && !(m_display && m_display->showChannelsTab()))
            continue;
        if (tab.index == Moments && m_display && !m_display->showMomentsTab())
            continue;
        visible << tab.index;
    }
    return visible;
}

QVariantList MainTabViewModel::tabs() const
{
    QVariantList list;
    for (int index : visibleIndexes()) {
        const TabItem &tab = kTabs[index];
        list << QVariantMap{{QStringLiteral("index"), tab.index},
                            {QStringLiteral("labelKey"), QString::fromLatin1(tab.labelKey)},
                            {QStringLiteral("icon"), QString::fromLatin1(tab.icon)}};
    }
    return list;
}

int MainTabViewModel::selectedPosition() const
{
    const QList<int> visible = visibleIndexes();
    const qsizetype position = visible.indexOf(m_selectedIndex);
    return position >= 0 ? int(position) : int(visible.size()) - 1;
}

QList<int> MainTabViewModel::builtTabs() const
{
    QList<int> built(m_built.begin(), m_built.end());
    std::sort(built.begin(), built.end());
    return built;
}

bool MainTabViewModel::countsChats() const
{
    return m_display && m_display->unreadBadgeMode() == UnreadBadgeMode::Chats;
}

int MainTabViewModel::badgeCount() const { return m_unread ? m_unread->badgeCount(countsChats()) : 0; }

void MainTabViewModel::rememberSelection()
{
    const QList<int> visible = visibleIndexes();
    QSet<int> built;
    for (int index : std::as_const(m_built)) {
        if (visible.contains(index))
            built.insert(index);
    }
    if (!visible.isEmpty())
        built.insert(visible.at(std::clamp(selectedPosition(), 0, int(visible.size()) - 1)));
    if (built != m_built) {
        m_built = built;
        emit builtTabsChanged();
    }
}

void MainTabViewModel::settingsChanged()
{
    emit tabsChanged();
    rememberSelection();
    emit selectionChanged();
    // A selected tab that was switched off gives way to the last visible one, after this
    // frame; until then the last one shows already.
    if (!visibleIndexes().contains(m_selectedIndex) && !m_fallbackPending) {
        m_fallbackPending = true;
        QPointer<MainTabViewModel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            self->m_fallbackPending = false;
            const QList<int> visible = self->visibleIndexes();
            if (!visible.isEmpty() && !visible.contains(self->m_selectedIndex))
                self->setSelectedIndex(visible.last());
        });
    }
}

void MainTabViewModel::setSelectedIndex(int index)
{
    const bool changed = index != m_selectedIndex;
    m_selectedIndex = index;
    rememberSelection();
    if (changed)
        emit selectionChanged();
}

void MainTabViewModel::select(int position)
{
    const QList<int> visible = visibleIndexes();
    if (position < 0 || position >= visible.size())
        return;
    const int index = visible.at(position);
    if (index == m_selectedIndex)
        emit popToRootRequested(index);
    else
        setSelectedIndex(index);
    if (index == Messages)
        toggleMessagesListTarget();
}

void MainTabViewModel::showTab(int index)
{
    if (visibleIndexes().contains(index))
        setSelectedIndex(index);
}

void MainTabViewModel::toggleMessagesListTarget() { m_chatListController->toggleFirstUnreadOrTop(badgeCount() >= 1); }

void MainTabViewModel::openSearch()
{
    if (m_selectedIndex != Messages)
        setSelectedIndex(Messages);
    m_chatListController->openSearch();
}

void MainTabViewModel::navigateChatList(int delta, bool focusInTextField)
{
    if (m_selectedIndex != Messages || focusInTextField)
        return;
    m_chatListController->navigateRelative(delta);
}

void MainTabViewModel::activateChatListSelection(bool focusInTextField)
{
    if (m_selectedIndex != Messages || focusInTextField)
        return;
    m_chatListController->activateSelection();
}

void MainTabViewModel::zoom(double delta)
{
    if (!m_theme)
        return;
    // Steps of a tenth stay on the tenth: 1.2 + 0.1 is 1.3, not 1.3000000000000003.
    m_theme->setInterfaceScale(std::round((m_theme->interfaceScale() + delta) * 100.0) / 100.0);
}

void MainTabViewModel::resetZoom()
{
    if (m_theme)
        m_theme->setInterfaceScale(1.0);
}

void MainTabViewModel::handlePendingChatDeepLink()
{
    if (!m_deepLinks)
        return;
    const std::optional<ChatDeepLinkRequest> request = m_deepLinks->consumePending();
    if (!request)
        return;
    setSelectedIndex(Messages);
    emit openChatRequested(request->chatId, request->title,
                           request->messageId ? QVariant(*request->messageId) : QVariant());
}

void MainTabViewModel::openChat(qint64 chatId, const QString &title, const QVariant &messageId)
{
    setSelectedIndex(Messages);
    emit openChatRequested(chatId, title.isEmpty() ? chatTitle(chatId) : title, messageId);
}

void MainTabViewModel::retryOpenChat(qint64 chatId, const QString &title, const QVariant &messageId)
{
    int &retries = m_retries[chatId];
    if (++retries > kMaxDeepLinkRetries || !m_deepLinks) {
        qCWarning(lcMainTabs) << "chat" << chatId << "not opened: the Messages tab did not come up";
        m_retries.remove(chatId);
        return;
    }
    std::optional<qint64> message;
    if (messageId.isValid() && !messageId.isNull())
        message = messageId.toLongLong();
    m_deepLinks->openChat(chatId, message, title);
}

QString MainTabViewModel::chatTitle(qint64 chatId) const
{
    const ChatSummaryPtr chat = m_chatList ? m_chatList->chatById(chatId) : nullptr;
    return chat ? chat->title : QString();
}

QVariant MainTabViewModel::chatLastMessage(qint64 chatId) const
{
    const ChatSummaryPtr chat = m_chatList ? m_chatList->chatById(chatId) : nullptr;
    return chat && chat->lastMessage ? QVariant::fromValue(chat->lastMessage) : QVariant();
}

bool MainTabViewModel::isInTextField(QObject *item)
{
    for (auto *quickItem = qobject_cast<QQuickItem *>(item); quickItem; quickItem = quickItem->parentItem()) {
        if (quickItem->inherits("QQuickTextInput") || quickItem->inherits("QQuickTextEdit"))
            return true;
    }
    return false;
}

bool MainTabViewModel::isInside(QObject *item, QObject *container)
{
    auto *inner = qobject_cast<QQuickItem *>(item);
    auto *outer = qobject_cast<QQuickItem *>(container);
    if (!outer)
        return false;
    for (; inner; inner = inner->parentItem()) {
        if (inner == outer)
            return true;
    }
    return false;
}

namespace {

QQuickItem *findVisible(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

bool MainTabViewModel::focusNamedItem(QObject *top, const QString &name)
{
    QQuickItem *found = findVisible(qobject_cast<QQuickItem *>(top), name);
    if (!found)
        return false;
    found->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

QString MainTabViewModel::chatPaneKey(qint64 chatId, bool viewAsTopics, std::optional<qint64> messageId)
{
    return QStringLiteral("chat-%1-%2-%3")
        .arg(chatId)
        .arg(viewAsTopics ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(messageId.value_or(0));
}

QString MainTabViewModel::chatPaneKey(qint64 chatId, const QVariant &messageId) const
{
    const ChatSummaryPtr chat = m_chatList ? m_chatList->chatById(chatId) : nullptr;
    std::optional<qint64> message;
    if (messageId.isValid() && !messageId.isNull() && messageId.toLongLong() != 0)
        message = messageId.toLongLong();
    return chatPaneKey(chatId, chat && chat->viewAsTopics, message);
}

QString MainTabViewModel::emptyPaneKey(int index)
{
    switch (index) {
    case Channels:
        return QStringLiteral("tabSelectChannelContent");
    case Contacts:
        return QStringLiteral("tabSelectContact");
    case Moments:
        return QStringLiteral("tabFriendMoments");
    default:
        return QStringLiteral("tabSelectChat");
    }
}

void MainTabViewModel::startPrompts(QQuickItem *view)
{
    AppReviewPrompt &review = AppReviewPrompt::instance();
    review.setContext(view);
    review.start(m_client);
    GrowthFeaturesPrompt::instance().start(view);
}

void MainTabViewModel::openReview() { AppReviewPrompt::instance().openFromSettings(); }

QString MainTabViewModel::featurePage(const QString &tile)
{
    if (tile == u"proxy")
        return QStringLiteral("qrc:/qt/qml/Vesk/Settings/NetworkRescueWizard.qml");
    if (tile == u"summary")
        return QStringLiteral("qrc:/qt/qml/Vesk/Summary/SummarySettingsView.qml");
    return {};
}

QString MainTabViewModel::appVersionText() { return AppVersion::current().display(); }
