#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>
#include <QString>

// The default posting permissions of a group's members, one switch row each, in the order
// the management page shows them. The chat's own "chatPermissions" object is kept whole, so
// a write carries every key TDLib knows, also those without a row.
class GroupPermissions : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Permissions come from a group management view model")
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, ValueRole };
    Q_ENUM(Role)

    struct Row {
        const char *key;
        bool fallback; // the value when the chat gives none
        const char *label; // string-table key
    };
    // The rows, in their order.
    static const QList<Row> &rows();

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The values read from a chat's permissions: a boolean as it is, a number as not 0, else
    // the row's fallback. Keys without a row are kept as they are.
    static QJsonObject read(const QJsonObject &permissions);
    // Shows a new set; only the rows whose value changed are signalled.
    void setValues(const QJsonObject &values);
    const QJsonObject &values() const { return m_values; }
    bool value(const QString &key) const { return m_values.value(key).toBool(); }
    static bool hasRow(const QString &key);
    // The request's "chatPermissions" object for the values.
    static QJsonObject payload(const QJsonObject &values);

private:
    QJsonObject m_values = read({});
};
