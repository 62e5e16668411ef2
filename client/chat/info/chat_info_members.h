#pragma once

#include "tdlib/td_file_ref.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <optional>

// One member tile of the chat information page.
struct ChatInfoMember {
    qint64 userId = 0;
    QString name;
    std::optional<TdFileRef> photo;
    bool operator==(const ChatInfoMember &) const = default;
};

// The first members of a group or channel, in the order TDLib lists them. A new list that
// keeps the shown members in order only inserts the new ones; anything else is a new source.
class ChatInfoMembers : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Members come from a chat info view model")
public:
    enum Role { UserIdRole = Qt::UserRole + 1, NameRole, PhotoFileIdRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatInfoMember> &members() const { return m_members; }
    void setMembers(const QList<ChatInfoMember> &members);

private:
    QList<ChatInfoMember> m_members;
};
