#pragma once

#include "components/keyed_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One saved session as its row shows it.
struct AccountBackupRow {
    // The backup's id; actions name the backup by it.
    QString id;
    // The name, or the id when the name is blank.
    QString displayName;
    // "User ID: 42"; empty when the backup has no user id.
    QString userIdText;
    // Creation time and size.
    QString subtitle;
};

// The saved sessions of the backup screen, keyed by backup id, newest first.
class AccountBackupListModel : public KeyedListModel<AccountBackupRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the account backup screen")
public:
    enum Role {
        BackupIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        UserIdTextRole,
        SubtitleRole,
    };
    Q_ENUM(Role)

    explicit AccountBackupListModel(QObject *parent = nullptr);

protected:
    const QList<Field> &fields() const override;
    QString keyOf(const AccountBackupRow &row) const override { return row.id; }
};
