#pragma once

#include "components/keyed_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One row of the proxy screen: a TDLib proxy, or a catalog entry TDLib does not have.
struct ProxyRow {
    // "td:<proxy id>" for a TDLib proxy, the catalog key for a catalog entry.
    QString key;
    // A catalog entry, not in TDLib's list.
    bool remote = false;
    // TDLib's proxy id; 0 for a catalog entry.
    qint64 proxyId = 0;
    QString title;
    QString subtitle;
    // TDLib's enabled proxy.
    bool selected = false;
    // "idle", "pinging", "ok" or "failed".
    QString pingState;
    // The last answered ping; 0 when none.
    qint64 pingMs = 0;
};

// The proxy screen's rows, keyed by proxy id (catalog key for catalog entries): TDLib's
// proxies in its order, then the catalog's.
class ProxyListModel : public KeyedListModel<ProxyRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the proxy screen")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        RemoteRole,
        ProxyIdRole,
        TitleRole,
        SubtitleRole,
        SelectedRole,
        PingStateRole,
        PingMsRole,
    };
    Q_ENUM(Role)

    explicit ProxyListModel(QObject *parent = nullptr);

protected:
    const QList<Field> &fields() const override;
    QString keyOf(const ProxyRow &row) const override { return row.key; }
};
