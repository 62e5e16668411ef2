/*
 * Maps each list role to the account field it shows and to the name QML uses for it, which is the
 * data KeyedListModel reads through fields().
 */
#include "account_list_model.h"

AccountListModel::AccountListModel(QObject *parent) : KeyedListModel(parent) {}

const QList<AccountListModel::Field> &AccountListModel::fields() const
{
    // Built on the first call and then shared, so the returned reference stays valid.
    static const QList<Field> table{
        {SlotRole, "slot", [](const AccountSummary &a) { return QVariant(a.slot); }},
        {UserIdRole, "userId", [](const AccountSummary &a) { return QVariant(a.userId); }},
        {NameRole, "name", [](const AccountSummary &a) { return QVariant(a.name); }},
        {PhoneRole, "phone", [](const AccountSummary &a) { return QVariant(a.phone); }},
        {PhotoPathRole, "photoPath", [](const AccountSummary &a) { return QVariant(a.photoPathOrEmpty()); }},
        {UnreadChatCountRole, "unreadChatCount", [](const AccountSummary &a) { return QVariant(a.unreadChatCount); }},
        {UnreadMessageCountRole, "unreadMessageCount",
         [](const AccountSummary &a) { return QVariant(a.unreadMessageCount); }},
    };
    return table;
}
