#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>
#include <QString>

// One folder of the folder membership page.
struct ChatFolderRow {
    int folderId = 0;
    QString title;
    // The folder's definition as last read or written; empty when it could not be read.
    QJsonObject folder;
    // The chat is in the folder (the switch), and only by the folder's rules.
    bool included = false;
    bool includedByRules = false;
    // The definition was read, so the switch may be used.
    bool editable = false;
    // A change of this row is being written.
    bool busy = false;
    bool operator==(const ChatFolderRow &) const = default;
};

// The user's folders, each with its switch; keyed by folder id.
class ChatFolderRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Folder rows come from a folder membership view model")
public:
    enum Role { FolderIdRole = Qt::UserRole + 1, TitleRole, IncludedRole, ByRulesRole, EditableRole, BusyRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatFolderRow> &rows() const { return m_rows; }
    const ChatFolderRow *find(int folderId) const;
    // A new list: a new source.
    void setRows(const QList<ChatFolderRow> &rows);
    // One row changed in place.
    void update(const ChatFolderRow &row);

private:
    QList<ChatFolderRow> m_rows;
};
