#pragma once

#include "chat_list_controller.h"
#include "chat_list_view_model.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>
#include <optional>

class TdClient;

// The chat list screen's own state and the decisions behind it: the header's own user and
// proxy dot, the shell's commands, the scroll requests and keyboard selection, the row
// actions with their confirmations and failure toasts, and the list arithmetic (64.5 px a
// row, 50 px for the search pill band).
class ChatListScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The screen's chat list.
    Q_PROPERTY(ChatListViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // The shell's command carrier; none is allowed.
    Q_PROPERTY(ChatListController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // The chat shown beside the list; 0 for none.
    Q_PROPERTY(qint64 selectedChatId READ selectedChatId WRITE setSelectedChatId NOTIFY selectedChatIdChanged)
    // The item over whose window dialogs and toasts appear.
    Q_PROPERTY(QQuickItem *contextItem READ contextItem WRITE setContextItem NOTIFY contextItemChanged)
    // The search pill is shown.
    Q_PROPERTY(bool searchShown READ searchShown WRITE setSearchShown NOTIFY geometryChanged)
    // List geometry, from the view: height, offset from the content's top, maximum offset,
    // and whether the list has laid out its content.
    Q_PROPERTY(double listHeight READ listHeight WRITE setListHeight NOTIFY geometryChanged)
    Q_PROPERTY(double listOffset READ listOffset WRITE setListOffset NOTIFY scrollChanged)
    Q_PROPERTY(double listMaxOffset READ listMaxOffset WRITE setListMaxOffset NOTIFY scrollChanged)
    Q_PROPERTY(bool listAttached READ listAttached WRITE setListAttached NOTIFY scrollChanged)
    // Rows that fill the list's height, at least 1.
    Q_PROPERTY(int rowsPerScreen READ rowsPerScreen NOTIFY geometryChanged)
    // The own user for the header: name ("Me" until known), photo, emoji status, premium.
    Q_PROPERTY(QString myName READ myName NOTIFY meChanged)
    Q_PROPERTY(qint64 myPhotoFileId READ myPhotoFileId NOTIFY meChanged)
    // As text, empty for none: a number in QML cannot hold every 64-bit id.
    Q_PROPERTY(QString myEmojiStatusId READ myEmojiStatusIdText NOTIFY meChanged)
    Q_PROPERTY(bool myIsPremium READ myIsPremium NOTIFY meChanged)
    // The saved proxy is usable.
    Q_PROPERTY(bool proxyUsable READ proxyUsable NOTIFY proxyUsableChanged)
    // The archive row's item index among the chats: -1 for none, 0 at the top.
    Q_PROPERTY(int archiveIndex READ archiveIndex NOTIFY archiveChanged)
    // The archive row is at the top (the pill then stays above the list).
    Q_PROPERTY(bool archiveAtTop READ archiveAtTop NOTIFY archiveAtTopChanged)
public:
    static constexpr double kRowHeight = 64.5;
    static constexpr double kSearchBand = 50;
    static constexpr int kScrollRetries = 160;
    static constexpr std::chrono::milliseconds kScrollRetryDelay{35};

    // One action of a chat's context menu.
    struct Action {
        QString labelKey;
        QColor color;
        // "join", "markUnread", "pin", "unpin", "delete".
        QString id;
        bool operator==(const Action &) const = default;
    };
    // The confirmation asked before a deletion.
    struct DeleteConfirmation {
        QString titleKey;
        // A string key or a finished text.
        QString message;
        QString confirmKey;
        bool leave = false;
    };

    explicit ChatListScreenState(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit ChatListScreenState(TdClient *client, QObject *parent = nullptr);
    ~ChatListScreenState() override;

    ChatListViewModel *viewModel() const { return m_model; }
    void setViewModel(ChatListViewModel *model);
    ChatListController *controller() const { return m_controller; }
    void setController(ChatListController *controller);
    qint64 selectedChatId() const { return m_selectedChatId; }
    void setSelectedChatId(qint64 id);
    QQuickItem *contextItem() const { return m_context; }
    void setContextItem(QQuickItem *item);
    bool searchShown() const { return m_searchShown; }
    void setSearchShown(bool shown);
    double listHeight() const { return m_listHeight; }
    void setListHeight(double height);
    double listOffset() const { return m_listOffset; }
    void setListOffset(double offset);
    double listMaxOffset() const { return m_listMaxOffset; }
    void setListMaxOffset(double offset);
    bool listAttached() const { return m_listAttached; }
    void setListAttached(bool attached);
    int rowsPerScreen() const;
    QString myName() const;
    qint64 myPhotoFileId() const { return m_myPhotoFileId; }
    qint64 myEmojiStatusId() const { return m_myEmojiStatusId; }
    QString myEmojiStatusIdText() const { return m_myEmojiStatusId ? QString::number(m_myEmojiStatusId) : QString(); }
    bool myIsPremium() const { return m_myIsPremium; }
    bool proxyUsable() const { return m_proxyUsable; }

    // Starts the header's lookups and the command handling; once, after the first frame.
    Q_INVOKABLE void start();

    // Context menu entries of a chat as maps {labelKey, color, id}.
    Q_INVOKABLE QVariantList actionsFor(qint64 chatId) const;
    // The chat is a row of the list.
    Q_INVOKABLE bool isListed(qint64 chatId) const { return m_model && m_model->rowOf(chatId) >= 0; }
    // Runs a context menu entry; deletion asks first.
    Q_INVOKABLE void runAction(qint64 chatId, const QString &actionId);
    // Where a menu of n entries opens for a tap at (x, y) in a window of the size.
    Q_INVOKABLE QPointF menuPosition(double x, double y, double width, double height, double topInset,
                                     double bottomInset, int entries) const;
    // Opens the chat of the row (the selection follows the shell).
    Q_INVOKABLE void openChat(qint64 chatId);
    // Keyboard selection, as the shell's commands do it.
    Q_INVOKABLE void navigateRelative(int delta);
    Q_INVOKABLE void activateKeyboardSelection();
    // Scroll to the first unread chat or the top.
    Q_INVOKABLE void beginScrollRequest(int id, bool toFirstUnread);
    // Near the end of the list: the next page.
    Q_INVOKABLE void onScrolled();

    // The archive row's place among the visible chats.
    static int archiveInsertionIndex(const QList<ChatSummaryPtr> &chats, const QList<ChatSummaryPtr> &archived,
                                     int placement, int rowsPerScreen);
    // The offset of the first unread chat, or none.
    static std::optional<double> firstUnreadOffset(const QList<ChatSummaryPtr> &chats, bool searchShown,
                                                   std::optional<int> archiveIndex, double maxOffset);
    static QList<Action> actionsForChat(const ChatSummary &chat);
    static DeleteConfirmation deleteConfirmation(const ChatSummary &chat);
    // The toast of a failed deletion.
    static QString deleteFailureText(const QString &message);
    // The archive row's place as last published (see archiveIndex).
    int archiveIndex() const { return m_archiveIndex; }
    int archiveRowIndex() const;
    // The client asked: the model's, else the one given at construction, else the engine's.
    TdClient *client() const;
    bool archiveAtTop() const { return m_archiveAtTop; }
    // The localisable title of a folder tab; empty for an index out of range.
    Q_INVOKABLE QString filterTitle(int index) const;

signals:
    void viewModelChanged();
    void controllerChanged();
    void selectedChatIdChanged();
    void contextItemChanged();
    void geometryChanged();
    void scrollChanged();
    void meChanged();
    void proxyUsableChanged();
    void archiveChanged();
    void archiveAtTopChanged();
    // Open this chat.
    void chatOpened(qint64 chatId);
    // Show the global search.
    void searchRequested();
    // Move the list to the offset over the duration (ms).
    void scrollTo(double offset, int durationMs);

private:
    void onControllerRequest();
    void onModelChanged();
    QCoro::Task<> loadMe();
    QCoro::Task<> loadProxyStatus();
    void tryScrollToFirstUnread();
    void retryScroll();
    void finishScrollRequest(double target);
    void animateTo(double target);
    void ensureChatVisible(int index);
    QCoro::Task<> confirmAndDelete(ChatSummaryPtr chat);
    std::optional<int> archiveIndexForUnread() const;
    // Recomputes the archive row's place and says so only when it moved.
    void updateArchive();

    TdClient *m_client;
    QPointer<TdClient> m_subscribedClient;
    QPointer<ChatListViewModel> m_model;
    QPointer<ChatListController> m_controller;
    QPointer<QQuickItem> m_context;
    qint64 m_selectedChatId = 0;
    bool m_searchShown = true;
    double m_listHeight = 0;
    double m_listOffset = 0;
    double m_listMaxOffset = 0;
    bool m_listAttached = false;
    QString m_myName;
    qint64 m_myPhotoFileId = 0;
    qint64 m_myEmojiStatusId = 0;
    bool m_myIsPremium = false;
    qint64 m_myUserId = 0;
    bool m_proxyUsable = false;
    bool m_started = false;
    int m_userSubscription = -1;
    int m_handledScroll = 0;
    int m_handledMarkAllRead = 0;
    int m_handledOpenSearch = 0;
    int m_handledNavigate = 0;
    int m_handledActivate = 0;
    std::optional<int> m_pendingScroll;
    bool m_pendingToFirstUnread = false;
    int m_scrollRetries = 0;
    bool m_toggleTargetsUnread = true;
    quint64 m_scrollTicket = 0;
    int m_archiveIndex = -1;
    bool m_archiveAtTop = false;
};
