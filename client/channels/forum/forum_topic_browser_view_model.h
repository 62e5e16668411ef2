#pragma once

#include "chats/chat_list_view_model.h"
#include "components/keyed_list_model.h"
#include "forum_topics.h"
#include "tdlib/chat_summary.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TdClient;

// One topic row of the browser.
struct ForumTopicBrowserRow {
    qint64 topicId = 0;
    QString name;
    // Empty without a last message.
    QString dateLabel;
    qint64 unreadCount = 0;
    bool isMuted = false;
    // The sender and the text of the last message, or the generic topic title.
    QString subtitle;
    // Decimal text; empty for none.
    QString emojiId;
    // "#rrggbb"; empty for none.
    QString iconColor;
};

class ForumTopicBrowserListModel : public KeyedListModel<ForumTopicBrowserRow, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ForumTopicBrowserViewModel")
public:
    enum Role {
        TopicIdRole = Qt::UserRole + 1,
        NameRole,
        DateLabelRole,
        UnreadCountRole,
        IsMutedRole,
        SubtitleRole,
        EmojiIdRole,
        IconColorRole,
    };
    Q_ENUM(Role)
    using KeyedListModel::KeyedListModel;

protected:
    const QList<Field> &fields() const override;
    qint64 keyOf(const ForumTopicBrowserRow &row) const override { return row.topicId; }
};

// The two-pane forum page: a rail of the chats the list handed in and the topics of the
// selected forum, each loaded once for the page's life, with the senders of their last
// messages looked up once each.
class ForumTopicBrowserViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The list whose chats (main, then archive) the rail shows; set before start().
    Q_PROPERTY(ChatListViewModel *chatList READ chatList WRITE setChatList NOTIFY railChanged)
    // The chat the page opens on; set before start(), then the selection.
    Q_PROPERTY(qint64 selectedChatId READ selectedChatId WRITE setSelectedChatId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectionChanged)
    // {chatId, title, photoFileId, isGroup, unreadCount, isMuted, markedUnread, selected}.
    Q_PROPERTY(QVariantList railChats READ railChats NOTIFY railChanged)
    Q_PROPERTY(ForumTopicBrowserListModel *topics READ topics CONSTANT)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY topicsStateChanged)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY topicsStateChanged)
public:
    static constexpr int kTopicLimit = 100;

    explicit ForumTopicBrowserViewModel(QObject *parent = nullptr);
    // client: nullptr for the engine's.
    explicit ForumTopicBrowserViewModel(TdClient *client, QObject *parent = nullptr);
    ~ForumTopicBrowserViewModel() override;

    ChatListViewModel *chatList() const { return m_chatList; }
    void setChatList(ChatListViewModel *list);
    qint64 selectedChatId() const { return m_selected ? m_selected->id : m_initialChatId; }
    void setSelectedChatId(qint64 chatId);
    QString selectedTitle() const { return m_selected ? m_selected->title : QString(); }
    QVariantList railChats() const;
    ForumTopicBrowserListModel *topics() const { return m_rows; }
    bool showsSpinner() const;
    bool showsEmpty() const;

    // The chats handed in and the one to open on, in place of the list's.
    void setChats(QList<ChatSummaryPtr> chats, ChatSummaryPtr selected);
    // The rail's chats: the selected one, then the handed-in ones, each once, newest first.
    const QList<ChatSummaryPtr> &rail() const { return m_rail; }
    // The stored entries of a chat; nothing before its load ended.
    std::optional<QList<ForumTopicEntry>> entriesOf(qint64 chatId) const;

    // Loads the selected forum's topics.
    Q_INVOKABLE void start();
    // A rail tap: a forum shows its topics, any other chat asks for its conversation.
    Q_INVOKABLE void selectChat(qint64 chatId);
    Q_INVOKABLE void openTopic(qint64 topicId);

signals:
    void railChanged();
    void selectionChanged();
    void topicsStateChanged();
    void conversationRequested(qint64 chatId, const QString &title);
    void topicRequested(qint64 chatId, const QString &title, qint64 topicId);

private:
    TdClient *client() const;
    void buildRail(QList<ChatSummaryPtr> chats, ChatSummaryPtr selected);
    ChatSummaryPtr knownChat(qint64 chatId) const;
    QCoro::Task<> loadTopics(ChatSummaryPtr chat);
    void resolveSenders(const QList<ForumTopicEntry> &entries);
    QCoro::Task<> resolveSender(qint64 senderId);
    void rebuild();

    QPointer<TdClient> m_client;
    QPointer<ChatListViewModel> m_chatList;
    qint64 m_initialChatId = 0;
    bool m_started = false;
    QList<ChatSummaryPtr> m_rail;
    ChatSummaryPtr m_selected;
    QHash<qint64, QList<ForumTopicEntry>> m_topicsByChat;
    QSet<qint64> m_loadingChats;
    QHash<qint64, QString> m_senderNames;
    QSet<qint64> m_resolvingSenders;
    ForumTopicBrowserListModel *m_rows;
};
