#pragma once

#include "chat_filter_option.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

// The folder tabs for QML, All first. A rebuild signals only what changed: a tab's new
// title or counts as dataChanged of its row, new and gone tabs as inserts and removals.
class ChatFilterListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Folder tabs come from a chat list model")
    // Number of tabs.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        // -1 for the All tab.
        FolderIdRole,
        IsAllRole,
        UnreadChatCountRole,
        UnreadMessageCountRole,
    };
    Q_ENUM(Role)

    explicit ChatFilterListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_options.size()); }
    const QList<ChatFilterOption> &options() const { return m_options; }
    void setOptions(const QList<ChatFilterOption> &options);

signals:
    void countChanged();

private:
    static qint64 keyOf(const ChatFilterOption &option);

    QList<ChatFilterOption> m_options;
};
