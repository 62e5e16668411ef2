#pragma once

#include "td_entity_cache.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// A basic group as TDLib last described it.
struct TdBasicGroup {
    qint64 id = 0;
    int memberCount = 0;
    // The "@type" of the own member status ("chatMemberStatusMember", ...).
    QString status;
    bool isActive = false;
    qint64 upgradedToSupergroupId = 0;
    QJsonObject object;

    static std::optional<TdBasicGroup> from(const QJsonObject &basicGroup);
};

// A supergroup or channel as TDLib last described it.
struct TdSupergroup {
    qint64 id = 0;
    std::optional<QString> username;
    int memberCount = 0;
    QString status;
    bool isChannel = false;
    bool isForum = false;
    QJsonObject object;

    static std::optional<TdSupergroup> from(const QJsonObject &supergroup);
};

// The account's basic groups: fed by updateBasicGroup, asked of TDLib on a miss.
class BasicGroupStore : public QObject {
    Q_OBJECT
public:
    using Query = TdEntityCache<TdBasicGroup>::Query;

    explicit BasicGroupStore(Query query, QObject *parent = nullptr);

    const TdBasicGroup *find(qint64 basicGroupId) const { return m_cache.find(basicGroupId); }
    // On a miss one "getBasicGroup" for every caller waiting on that id.
    QCoro::Task<std::optional<TdBasicGroup>> basicGroup(qint64 basicGroupId);
    // updateBasicGroup's "basic_group", and the answer to getBasicGroup.
    void ingest(const QJsonObject &basicGroup);

signals:
    void basicGroupChanged(qint64 basicGroupId);

private:
    Query m_query;
    TdEntityCache<TdBasicGroup> m_cache;
};

// The account's supergroups and channels: fed by updateSupergroup, asked of TDLib on a miss.
class SupergroupStore : public QObject {
    Q_OBJECT
public:
    using Query = TdEntityCache<TdSupergroup>::Query;

    explicit SupergroupStore(Query query, QObject *parent = nullptr);

    const TdSupergroup *find(qint64 supergroupId) const { return m_cache.find(supergroupId); }
    // On a miss one "getSupergroup" for every caller waiting on that id.
    QCoro::Task<std::optional<TdSupergroup>> supergroup(qint64 supergroupId);
    // updateSupergroup's "supergroup", and the answer to getSupergroup.
    void ingest(const QJsonObject &supergroup);

signals:
    void supergroupChanged(qint64 supergroupId);

private:
    Query m_query;
    TdEntityCache<TdSupergroup> m_cache;
};
