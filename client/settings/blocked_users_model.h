#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One blocked user as the list shows it.
struct BlockedUser {
    qint64 userId = 0;
    QString name;
    QString username;
    qint64 photoFileId = 0;
    QByteArray miniThumbnail;
};

// The blocked users, keyed by user id; rows are appended a page at a time and removed one by
// one.
class BlockedUsersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the blocked users page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { UserIdRole = Qt::UserRole + 1, NameRole, UsernameRole, PhotoFileIdRole, MiniThumbnailRole };
    explicit BlockedUsersModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool contains(qint64 userId) const;
    const BlockedUser &at(int row) const { return m_rows.at(row); }
    // Appends the users not listed yet.
    void append(const QList<BlockedUser> &users);
    // Removes the user's row; false when it was not listed.
    bool remove(qint64 userId);
    void clear();

signals:
    void countChanged();

private:
    QList<BlockedUser> m_rows;
};
