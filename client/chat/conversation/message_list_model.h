#pragma once

#include "tdlib/chat_message.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <functional>

// The transcript for QML: the shown messages in ascending id order, one row a message,
// keyed by message id (rows are found by binary search over the ordered ids). A new list
// is applied as row removals and inserts; a record that changed gets a dataChanged of its
// row with only the roles whose values differ, or recordChanged when no role shows the
// change. Never reset once filled.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Message rows come from a chat view model")
    // Number of rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        TextRole,
        DateRole,
        IsOutgoingRole,
        IsServiceRole,
        ContentTypeRole,
        SenderIdRole,
        SenderNameRole,
        SenderTitleRole,
        SenderRoleRole,
        SenderPhotoFileIdRole,
        ReplyToMessageIdRole,
        ReplyToTextRole,
        ReplyToSenderNameRole,
        ForwardSenderNameRole,
        IsEditedRole,
        IsSendingRole,
        IsFailedRole,
        UploadProgressRole,
        ViewCountRole,
        CommentCountRole,
        ReactionCountRole,
        MediaAlbumIdRole,
        // The done marks of a checklist's tasks in order ("101"); empty for other messages.
        ChecklistRole,
    };
    Q_ENUM(Role)

    explicit MessageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<ChatMessagePtr> &messages() const { return m_rows; }
    ChatMessagePtr at(int row) const;
    // Row of a message id, -1 when it is not shown.
    Q_INVOKABLE int rowOf(qint64 messageId) const;
    ChatMessagePtr byId(qint64 messageId) const;
    Q_INVOKABLE qint64 messageIdAt(int row) const;

    // Applies a new list, ordered by ascending id, one record per id.
    void setMessages(const QList<ChatMessagePtr> &messages);
    // Adds the record, or puts it in place of the shown one with its id.
    void upsert(const ChatMessagePtr &message);
    // upsert of a batch ordered by ascending id: new neighbours arrive as one insert.
    void upsertSorted(const QList<ChatMessagePtr> &messages);
    void remove(qint64 messageId);
    // Changes the shown record with that id in place and signals the roles that changed;
    // a record that is not shown is changed without a signal.
    void patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change);

    // Row signals since construction, for measurements.
    struct SignalCounts {
        qint64 dataChanged = 0;
        qint64 inserts = 0;
        qint64 removals = 0;
    };
    SignalCounts signalCounts() const { return m_counts; }

signals:
    void countChanged();
    // The row's record was changed or replaced in what no role shows (entities, buttons,
    // translation, sender marks).
    void recordChanged(int row);

private:
    static QVariant value(const ChatMessage &message, int role);
    QList<int> changedRoles(const ChatMessage &before, const ChatMessage &after) const;
    // First row whose id is not less than the id.
    int lowerBound(qint64 messageId) const;
    void replaceAt(int row, const ChatMessagePtr &message);

    QList<ChatMessagePtr> m_rows;
    SignalCounts m_counts;
};
