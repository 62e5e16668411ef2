#pragma once

#include "chats/chat_list_controller.h"
#include "chats/chat_list_view_model.h"
#include "desktop/unread_badge_model.h"
#include "growth_features_prompt.h"
#include "notifications/chat_deep_link_controller.h"
#include "split_layout_state.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class Preferences;
class TdClient;

// The signed-in account's main view: the four main tabs and which of them show, the
// selected tab, the tabs whose pages have been made, the keyboard commands, the unread
// badge of the Messages tab and the opening of requested chats. One per account: an
// account switch makes a new one, with a new chat list.
class MainTabViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Which tabs show; the Messages and Contacts tabs always do.
    Q_PROPERTY(DisplaySettings *display READ display WRITE setDisplay NOTIFY displayChanged)
    // Where the interface scale lives.
    Q_PROPERTY(ThemeController *theme READ theme WRITE setTheme NOTIFY themeChanged)
    // The active account's unread counts.
    Q_PROPERTY(UnreadBadgeModel *unread READ unread WRITE setUnread NOTIFY unreadChanged)
    // Requests to open chats; the shared controller unless set.
    Q_PROPERTY(ChatDeepLinkController *deepLinks READ deepLinks WRITE setDeepLinks NOTIFY deepLinksChanged)
    // The visible tabs in order, each {index, labelKey, icon}.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    // Index (0 Messages, 1 Channels, 2 Contacts, 3 Moments) of the selected tab.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    // Position of the selected tab among the visible ones (the last when it is hidden).
    Q_PROPERTY(int selectedPosition READ selectedPosition NOTIFY selectionChanged)
    // Indexes of the tabs whose pages have been made.
    Q_PROPERTY(QList<int> builtTabs READ builtTabs NOTIFY builtTabsChanged)
    // The count the Messages badge shows, in the chosen badge mode.
    Q_PROPERTY(int badgeCount READ badgeCount NOTIFY badgeCountChanged)
    // The shell's commands to the chat list.
    Q_PROPERTY(ChatListController *chatListController READ chatListController CONSTANT)
    // The account's chat list, started with the view.
    Q_PROPERTY(ChatListViewModel *chatList READ chatList CONSTANT)
    // Phone or split layout, and the sidebar width.
    Q_PROPERTY(SplitLayoutState *layout READ layout CONSTANT)
    // The one-off feature sheet.
    Q_PROPERTY(GrowthFeaturesPrompt *growth READ growth CONSTANT)
public:
    enum Tab { Messages = 0, Channels = 1, Contacts = 2, Moments = 3 };
    Q_ENUM(Tab)
    // A chat-open request is put back at most this many times while its navigator is missing.
    static constexpr int kMaxDeepLinkRetries = 10;

    // Made by QML: over the client of the engine that made it, taken as the QML begins.
    explicit MainTabViewModel(QObject *parent = nullptr) : MainTabViewModel(nullptr, nullptr, parent) {}
    // client: nullptr for the engine's client; prefs: nullptr the shared store.
    explicit MainTabViewModel(TdClient *client, std::shared_ptr<Preferences> prefs = nullptr,
                              QObject *parent = nullptr);
    ~MainTabViewModel() override;

    void classBegin() override;
    void componentComplete() override {}

    DisplaySettings *display() const { return m_display; }
    void setDisplay(DisplaySettings *display);
    ThemeController *theme() const { return m_theme; }
    void setTheme(ThemeController *theme);
    UnreadBadgeModel *unread() const { return m_unread; }
    void setUnread(UnreadBadgeModel *unread);
    ChatDeepLinkController *deepLinks() const { return m_deepLinks; }
    void setDeepLinks(ChatDeepLinkController *deepLinks);

    // Visible tab indexes in order.
    QList<int> visibleIndexes() const;
    QVariantList tabs() const;
    int selectedIndex() const { return m_selectedIndex; }
    int selectedPosition() const;
    QList<int> builtTabs() const;
    Q_INVOKABLE bool isBuilt(int index) const { return m_built.contains(index); }
    int badgeCount() const;
    ChatListController *chatListController() const { return m_chatListController; }
    ChatListViewModel *chatList() const { return m_chatList; }
    SplitLayoutState *layout() const { return m_layout; }
    GrowthFeaturesPrompt *growth() const { return &GrowthFeaturesPrompt::instance(); }
    // Starts the review question and the feature sheet over the main view (the app's
    // content view does, once the view is up).
    Q_INVOKABLE void startPrompts(QQuickItem *view);
    // The system's review, asked for from the settings; its failures are not shown.
    Q_INVOKABLE static void openReview();
    // The page a feature tile opens; empty when this build has none.
    Q_INVOKABLE static QString featurePage(const QString &tile);

    // Selects the tab at a position; a position out of range is ignored. Selecting the
    // selected tab asks its navigator back to its first page; selecting Messages asks the
    // chat list to scroll to the first unread chat or the top.
    Q_INVOKABLE void select(int position);
    // Shows the tab of that index, when it is visible, without the pop and the scroll
    // request of select.
    Q_INVOKABLE void showTab(int index);
    // Shows the Messages tab and opens the chat list's search.
    Q_INVOKABLE void openSearch();
    // Arrow keys and Enter act on the chat list only on the Messages tab and only when the
    // focus is not in a text field.
    Q_INVOKABLE void navigateChatList(int delta, bool focusInTextField);
    Q_INVOKABLE void activateChatListSelection(bool focusInTextField);
    // Interface scale plus delta (clamped by the theme); reset gives 1.0.
    Q_INVOKABLE void zoom(double delta);
    Q_INVOKABLE void resetZoom();
    // Puts back a chat-open request whose navigator did not exist yet; gives up after
    // kMaxDeepLinkRetries.
    Q_INVOKABLE void retryOpenChat(qint64 chatId, const QString &title, const QVariant &messageId);
    // Shows the Messages tab and opens the chat there (its navigator back to the list first);
    // messageId: null for the chat's default position.
    Q_INVOKABLE void openChat(qint64 chatId, const QString &title, const QVariant &messageId);
    // Takes a pending chat-open request, if any (also done on every request).
    Q_INVOKABLE void handlePendingChatDeepLink();
    // The title of a chat of the list; empty for a chat it does not hold.
    Q_INVOKABLE QString chatTitle(qint64 chatId) const;
    // The list row's last message (a ChatMessagePtr) that the opened conversation shows at
    // once; empty when the list does not hold the chat.
    Q_INVOKABLE QVariant chatLastMessage(qint64 chatId) const;
    // Whether an item is, or is inside, an editable text field.
    Q_INVOKABLE static bool isInTextField(QObject *item);
    // Whether an item is, or is inside, the container.
    Q_INVOKABLE static bool isInside(QObject *item, QObject *container);
    // Gives the keyboard focus to the visible item of that name under the top item.
    Q_INVOKABLE static bool focusNamedItem(QObject *top, const QString &name);
    // What a chat's place in the split layout's pane is known by: the same key keeps the
    // open page, another starts a fresh one. messageId: null for none.
    Q_INVOKABLE QString chatPaneKey(qint64 chatId, const QVariant &messageId) const;
    static QString chatPaneKey(qint64 chatId, bool viewAsTopics, std::optional<qint64> messageId);
    // The hint of a tab's empty detail pane.
    Q_INVOKABLE static QString emptyPaneKey(int index);
    // The build's version text, as the settings show it.
    Q_INVOKABLE static QString appVersionText();

signals:
    void displayChanged();
    void themeChanged();
    void unreadChanged();
    void deepLinksChanged();
    void tabsChanged();
    void selectionChanged();
    void builtTabsChanged();
    void badgeCountChanged();
    // The navigator of the tab goes back to its first page.
    void popToRootRequested(int index);
    // Open the chat in the Messages tab (its navigator back to the list first); messageId
    // is null for the chat's default position.
    void openChatRequested(qint64 chatId, const QString &title, const QVariant &messageId);

private:
    void settingsChanged();
    void rememberSelection();
    void setSelectedIndex(int index);
    void toggleMessagesListTarget();
    bool countsChats() const;

    QPointer<DisplaySettings> m_display;
    QPointer<ThemeController> m_theme;
    QPointer<UnreadBadgeModel> m_unread;
    QPointer<ChatDeepLinkController> m_deepLinks;
    ChatListController *m_chatListController;
    // Builds the chat list over the client and gives the signed-in views' shared stores the
    // client.
    void attach(TdClient *client);

    TdClient *m_client = nullptr;
    ChatListViewModel *m_chatList = nullptr;
    SplitLayoutState *m_layout;
    QSet<int> m_built;
    int m_selectedIndex = Messages;
    int m_lastBadgeCount = 0;
    bool m_fallbackPending = false;
    QHash<qint64, int> m_retries;
};
