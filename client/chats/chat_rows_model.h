#pragma once

#include "tdlib/chat_summary.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>

// An ordered list of chats for QML, keyed by chat id. A new order is applied with the
// fewest row moves, inserts and removals; a chat whose shown values changed gets a
// dataChanged of its row with only those roles. Never reset once filled.
class ChatRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chat rows come from a chat list model")
    // Number of rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        TitleRole,
        LastMessageTextRole,
        LastMessageIdRole,
        LastMessageDateRole,
        LastSenderNameRole,
        UnreadCountRole,
        OrderRole,
        ArchiveOrderRole,
        IsPinnedRole,
        IsMutedRole,
        IsMarkedAsUnreadRole,
        KindRole,
        PhotoFileIdRole,
        DraftTextRole,
        UserIdRole,
        IsPremiumRole,
        IsBotRole,
        HasMainWebAppRole,
        AccentColorIdRole,
        EmojiStatusIdRole,
        ViewAsTopicsRole,
        IsProxySponsoredRole,
        IsSavedMessagesRole,
    };
    Q_ENUM(Role)

    // ChatKind as QML sees it.
    enum class Kind { PrivateChat, Secret, Group, Channel, Bot, Unknown };
    Q_ENUM(Kind)

    explicit ChatRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_ids.size()); }
    // The published list, in row order (shared, not copied).
    QList<ChatSummaryPtr> rows() const { return m_chats; }
    ChatSummaryPtr at(int row) const;
    // Row of a chat, -1 when it is not listed.
    int rowOf(qint64 chatId) const;
    Q_INVOKABLE qint64 chatIdAt(int row) const;

    // Applies a new list (see the class comment).
    void setRows(const QList<ChatSummaryPtr> &rows);
    // Signals the rows whose shown values changed since they were last published.
    void refreshRows();

    // Single-row changes for a caller that keeps the order itself and names the rows.
    // A chat inserted at row (0 <= row <= count()).
    void insertRow(int row, const ChatSummaryPtr &chat);
    void removeRow(int row);
    // Moves the row so that it ends up at row `to` (an index of the list after the move).
    void moveRow(int from, int to);
    // Takes chat as the row's record and signals the roles whose shown values changed.
    void refreshRow(int row, const ChatSummaryPtr &chat);

    // Signals emitted since construction, for measurements.
    struct SignalCounts {
        qint64 dataChanged = 0;
        qint64 moves = 0;
        qint64 inserts = 0;
        qint64 removals = 0;
    };
    SignalCounts signalCounts() const { return m_counts; }

signals:
    void countChanged();

private:
    // What a row showed when it was last published.
    struct Shown {
        QString title;
        QString lastMessageText;
        std::optional<QString> lastSenderName;
        QString draftText;
        qint64 lastMessageId = 0;
        qint64 lastMessageDate = 0;
        qint64 unreadCount = 0;
        qint64 order = 0;
        qint64 archiveOrder = 0;
        qint64 photoFileId = 0;
        qint64 accentColorId = -1;
        qint64 emojiStatusId = 0;
        ChatKind kind = ChatKind::unknown;
        bool isPinned = false;
        bool isMuted = false;
        bool isMarkedAsUnread = false;
        bool isPremium = false;
        bool isBot = false;
        bool hasMainWebApp = false;
        bool viewAsTopics = false;
        bool isProxySponsored = false;
        bool isSavedMessages = false;
    };
    struct Row {
        ChatSummaryPtr chat;
        Shown shown;
    };
    static Shown shownOf(const ChatSummary &chat);
    static QList<int> changedRoles(const Shown &before, const Shown &now);
    void signalChangedRows();
    // The id -> row index is rebuilt on first use after a change.
    void rebuildIndex();
    void ensureIndex() const;

    QList<qint64> m_ids;
    // The rows' records in row order, kept beside m_ids so that rows() costs nothing.
    QList<ChatSummaryPtr> m_chats;
    QHash<qint64, Row> m_rows;
    mutable QHash<qint64, int> m_rowById;
    mutable bool m_indexDirty = false;
    SignalCounts m_counts;
};
