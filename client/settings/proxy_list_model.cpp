/*
 * Feeds the proxy rows to QML through one table that ties each role to its name and to a getter
 * reading the matching ProxyRow field.
 */
#include "proxy_list_model.h"

ProxyListModel::ProxyListModel(QObject *parent) : KeyedListModel(parent) {}

const QList<ProxyListModel::Field> &ProxyListModel::fields() const
{
    // Built on the first call and shared by later ones; the getters take the row as an argument,
    // so the table holds no row data.
    static const QList<Field> table{
        {KeyRole, "key", [](const ProxyRow &r) { return QVariant(r.key); }},
        {RemoteRole, "remote", [](const ProxyRow &r) { return QVariant(r.remote); }},
        {ProxyIdRole, "proxyId", [](const ProxyRow &r) { return QVariant(r.proxyId); }},
        {TitleRole, "title", [](const ProxyRow &r) { return QVariant(r.title); }},
        {SubtitleRole, "subtitle", [](const ProxyRow &r) { return QVariant(r.subtitle); }},
        {SelectedRole, "selected", [](const ProxyRow &r) { return QVariant(r.selected); }},
        {PingStateRole, "pingState", [](const ProxyRow &r) { return QVariant(r.pingState); }},
        {PingMsRole, "pingMs", [](const ProxyRow &r) { return QVariant(r.pingMs); }},
    };
    return table;
}
