/*
 * Ties the generic keyed list to AccountSummary rows, so that a row is found by its slot number
 * and QML reads its values through roles.
 */
#pragma once

#include "account_summary.h"

#include "components/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

// The signed-in accounts as list rows, keyed by account slot, in slot order.
class AccountListModel : public KeyedListModel<AccountSummary, int> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the account store")
public:
    enum Role {
        // Starts above Qt::UserRole to keep clear of Qt's built-in roles.
        SlotRole = Qt::UserRole + 1,
        UserIdRole,
        NameRole,
        PhoneRole,
        PhotoPathRole,
        UnreadChatCountRole,
        UnreadMessageCountRole,
    };
    Q_ENUM(Role)

    explicit AccountListModel(QObject *parent = nullptr);

protected:
    const QList<Field> &fields() const override;
    int keyOf(const AccountSummary &row) const override { return row.slot; }
};
