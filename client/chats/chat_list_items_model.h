#pragma once

#include "chat_rows_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

// The chat list's items for the view: the rows of a chat model with the archive row
// placed among them. Source changes pass through as the same row signals; moving the
// archive row is one row move.
class ChatListItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The chats.
    Q_PROPERTY(ChatRowsModel *source READ source WRITE setSource NOTIFY sourceChanged)
    // Where the archive row stands among the chats; -1 for no archive row.
    Q_PROPERTY(int archiveIndex READ archiveIndex WRITE setArchiveIndex NOTIFY archiveIndexChanged)
    // Number of items.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The app is open with the decoy PIN: no items at all.
    Q_PROPERTY(bool hidden READ hidden NOTIFY hiddenChanged)
public:
    // The source's roles, and:
    enum Role { IsArchiveRole = Qt::UserRole + 200 };
    Q_ENUM(Role)

    explicit ChatListItemsModel(QObject *parent = nullptr);

    ChatRowsModel *source() const { return m_requested; }
    bool hidden() const { return m_hidden; }
    void setSource(ChatRowsModel *source);
    int archiveIndex() const { return m_archive; }
    void setArchiveIndex(int index);
    int count() const { return rowCount(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The source row of an item, -1 for the archive row.
    Q_INVOKABLE int sourceRow(int item) const;

signals:
    void sourceChanged();
    void archiveIndexChanged();
    void countChanged();
    void hiddenChanged();

private:
    int toItem(int sourceRow) const { return m_archive >= 0 && sourceRow >= m_archive ? sourceRow + 1 : sourceRow; }
    int sourceCount() const { return m_source ? m_source->rowCount() : 0; }
    void place(int wanted);
    // Follows the source's rows; nullptr for none.
    void attach(ChatRowsModel *source);

    // The source set, and the one followed (none while hidden).
    QPointer<ChatRowsModel> m_requested;
    QPointer<ChatRowsModel> m_source;
    bool m_hidden = false;
    // Chats before the archive row, -1 without one.
    int m_archive = -1;
    // Where the screen wants it; applied after every source change.
    int m_wanted = -1;
    QList<QMetaObject::Connection> m_connections;
};
