#pragma once

#include "chat/bubbles/bubble_list_model.h"
#include "chat/bubbles/message_bubble_model.h"
#include "chat_view_model.h"
#include "transcript_grouping.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <memory>
#include <vector>

// The transcript rows of an open chat for a bottom-to-top list: row 0 is the newest entry.
// Each row is one message or one album, with its bubble models, the unread divider and the
// date separator above it. Rows added, removed or moved in the chat's messages, and a moved
// unread boundary, regroup the rows at once, applied as row inserts, removals and changes of
// the rows that differ; a row keeps its key (and its delegate) while it holds the same
// messages. A changed message is patched into its row's bubbles, which notify only the
// properties that changed; such changes are gathered and applied once a frame, and regroup
// only when they touch what the grouping reads.
class TranscriptModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The chat whose messages are shown.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // Number of rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        BubbleRole,
        AlbumBubblesRole,
        IsAlbumRole,
        IsServiceRole,
        UnreadDividerRole,
        DateSeparatorRole,
        DateRole,
        FirstMessageIdRole,
        LastMessageIdRole,
    };
    Q_ENUM(Role)

    explicit TranscriptModel(QObject *parent = nullptr);
    ~TranscriptModel() override;

    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Oldest first, as grouped.
    QList<TranscriptEntry> entries() const;
    const TranscriptEntry &entryAt(int row) const { return m_rows.at(size_t(row)).entry; }
    // Row of the entry holding the message; -1 when it is not shown.
    Q_INVOKABLE int rowOfMessage(qint64 messageId) const;
    // Row of the entry the unread divider stands above; -1 when there is none.
    Q_INVOKABLE int unreadDividerRow() const;
    // Newest and oldest message id of a row.
    Q_INVOKABLE qint64 firstMessageIdAt(int row) const;
    Q_INVOKABLE qint64 lastMessageIdAt(int row) const;
    // The album mosaic of a row in a transcript of that width.
    Q_INVOKABLE BubbleAlbumLayout albumLayout(int row, double layoutWidth) const;

    // Regroups now; the model's signals do this on their own.
    void refresh();
    // Applies the gathered message changes now instead of at the next frame.
    void flush();
    // Work since construction, for measurements and tests.
    struct WorkCounts {
        // Whole-list regroups.
        qint64 regroups = 0;
        // Regroups of the newest rows only (new messages, a moved read boundary).
        qint64 tailRegroups = 0;
        // Bubbles patched in place, and rows whose bubbles were made again.
        qint64 patchedBubbles = 0;
        qint64 rebuiltRows = 0;
    };
    WorkCounts workCounts() const { return m_work; }
    // Message changes wait at most this long to be applied together: one frame.
    static constexpr int kCoalesceMs = 16;
    // Rows whose bubble models exist now.
    int builtRowCount() const { return m_builtRows; }
    // Rows whose bubbles are kept once the view has moved on from them.
    static constexpr int kKeptRows = 160;

signals:
    void chatChanged();
    void countChanged();
    // A reaction chip of this message was held: its users are to be shown.
    void reactionUsersRequested(qint64 messageId, int reactionIndex);

private:
    struct Row {
        TranscriptEntry entry;
        // What the row was built from: a change of any of these rebuilds its bubbles.
        QList<bool> readFlags;
        // Built when the view first asks for them; empty until then.
        mutable std::vector<std::unique_ptr<MessageBubbleModel>> bubbles;
        // The bubbles were handed to the view and may be bound in its delegates.
        mutable bool exposed = false;
        // When the view last asked for the bubbles.
        mutable quint64 lastUse = 0;
    };
    // The row's bubbles, built on first use; rows the view has not asked for lately give
    // theirs up, so that what is kept follows the view, not the length of the chat.
    void ensureBuilt(const Row &row) const;
    // A tapped chip toggles the reaction through the chat; a held one asks for its users.
    void connectReactions(MessageBubbleModel *bubble, qint64 messageId) const;
    void releaseLeastRecent() const;
    // Bubble models the view has seen go once no delegate holds them any more.
    void retire(const Row &row) const;
    QList<bool> readFlags(const TranscriptEntry &entry) const;
    BubbleContext context(const TranscriptEntry &entry, const ChatMessagePtr &message) const;
    bool sameBuild(const Row &row, const TranscriptEntry &entry, const QList<bool> &flags) const;
    // Brings a row that keeps its key to the entry: its bubbles are patched, or made again
    // when a patch cannot take the change; only the row's roles that changed are signalled.
    void updateRow(int row, const TranscriptEntry &entry, const QList<bool> &flags);
    void rowsChanged(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles);
    void recordChanged(int row);
    void headerChanged();
    void schedule();
    void regroupAll();
    int regroupStart(const QList<ChatMessagePtr> &list, TranscriptReadState read) const;
    int entryStartOf(int messageIndex) const;
    void applyEntries(const QList<TranscriptEntry> &grouped, int end, bool allRows);
    // Patches the rows of the changed messages without regrouping.
    void patchDirtyRows();

    QPointer<ChatViewModel> m_chat;
    std::vector<Row> m_rows; // newest first
    mutable quint64 m_useClock = 0;
    mutable int m_builtRows = 0;
    // Messages changed since the rows were last brought up to date.
    QSet<qint64> m_dirty;
    // A change touched what the grouping reads.
    bool m_regroupPending = false;
    // The read outbox moved: every row's read marks are checked.
    bool m_outboxPending = false;
    // The chat's own values (kind, title, photos) changed: every row's bubbles are patched.
    bool m_contextPending = false;
    QTimer m_flushTimer;
    WorkCounts m_work;
    QList<QMetaObject::Connection> m_connections;
    // The list the rows were grouped from last: its length and read state.
    int m_groupedCount = 0;
    TranscriptReadState m_groupedRead;
    // Header values the rows depend on.
    int m_unreadCount = 0;
    qint64 m_lastReadInboxId = 0;
    qint64 m_lastReadOutboxId = 0;
    int m_chatKind = 0;
    QString m_title;
    QString m_selfLabel;
    std::optional<TdFileRef> m_selfPhoto;
};
