#pragma once

#include "td_error.h"

#include <QHash>
#include <QJsonObject>
#include <optional>

// Every account's unread counters of its main chat list and its latest chat folders
// update, by TDLib client id. Each change reports whether the counters moved.
class TdUnreadCounters {
public:
    // Takes what an update of the client says about its counters or folders.
    bool ingest(int clientId, const QJsonObject &update);
    // The same, with the update's "@type" already read.
    bool ingest(int clientId, const QJsonObject &update, const QString &type);
    // Applies a local "veskUnreadDelta" update to the client's counters; never below zero.
    bool applyLocalDelta(int clientId, const QJsonObject &update);
    bool forget(int clientId);

    TdUnreadCounts countsOf(int clientId) const { return m_unreadByClient.value(clientId, TdUnreadCounts::zero()); }
    std::optional<QJsonObject> chatFolders(int clientId) const;

private:
    QHash<int, QJsonObject> m_chatFoldersByClient;
    QHash<int, TdUnreadCounts> m_unreadByClient;
};
