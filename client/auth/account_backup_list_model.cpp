/*
 * Supplies the table that maps each role of a backup row to its QML name and getter;
 * KeyedListModel is the base that uses it.
 */
#include "account_backup_list_model.h"

AccountBackupListModel::AccountBackupListModel(QObject *parent) : KeyedListModel(parent) {}

const QList<AccountBackupListModel::Field> &AccountBackupListModel::fields() const
{
    // Built at the first call and shared by all instances.
    static const QList<Field> table{
        {BackupIdRole, "backupId", [](const AccountBackupRow &r) { return QVariant(r.id); }},
        {DisplayNameRole, "displayName", [](const AccountBackupRow &r) { return QVariant(r.displayName); }},
        {UserIdTextRole, "userIdText", [](const AccountBackupRow &r) { return QVariant(r.userIdText); }},
        {SubtitleRole, "subtitle", [](const AccountBackupRow &r) { return QVariant(r.subtitle); }},
    };
    return table;
}
