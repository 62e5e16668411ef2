/*
 * Holds basic groups and supergroups in two separate stores built on the same pattern. A TDLib
 * object is parsed into a record, cached under its id and then announced by a signal; an object
 * without an id is dropped without one. Answers to queries made on a miss take the same path as
 * updates, so listeners need not tell them apart.
 */
#include "group_stores.h"

#include "json_helpers.h"
#include "td_json_safe.h"
#include "td_requests.h"

using namespace Qt::StringLiterals;

namespace {

// Shared by both group kinds; a group without a status object gives an empty text.
QString statusOf(const QJsonObject &group)
{
    const auto status = TdJson::obj(group, "status"_L1);
    return status ? TdText::type(*status) : QString();
}

} // namespace

std::optional<TdBasicGroup> TdBasicGroup::from(const QJsonObject &basicGroup)
{
    const auto id = TdJson::integer(basicGroup, "id"_L1);
    if (!id)
        return std::nullopt;
    TdBasicGroup g;
    g.id = *id;
    g.memberCount = static_cast<int>(TdJson::integer(basicGroup, "member_count"_L1).value_or(0));
    g.status = statusOf(basicGroup);
    g.isActive = TdJson::boolean(basicGroup, "is_active"_L1).value_or(false);
    // 0 stands for no upgrade, both when the field is missing and when TDLib sends 0.
    g.upgradedToSupergroupId = TdJson::integer(basicGroup, "upgraded_to_supergroup_id"_L1).value_or(0);
    g.object = basicGroup;
    return g;
}

std::optional<TdSupergroup> TdSupergroup::from(const QJsonObject &supergroup)
{
    const auto id = TdJson::integer(supergroup, "id"_L1);
    if (!id)
        return std::nullopt;
    TdSupergroup g;
    g.id = *id;
    if (const auto usernames = TdJson::obj(supergroup, "usernames"_L1)) {
        const QString editable = TdText::strOr(*usernames, "editable_username"_L1);
        // An empty editable username counts as none, so username, when set, is not empty.
        if (!editable.isEmpty())
            g.username = editable;
    }
    g.memberCount = static_cast<int>(TdJson::integer(supergroup, "member_count"_L1).value_or(0));
    g.status = statusOf(supergroup);
    g.isChannel = TdJson::boolean(supergroup, "is_channel"_L1).value_or(false);
    g.isForum = TdJson::boolean(supergroup, "is_forum"_L1).value_or(false);
    g.object = supergroup;
    return g;
}

BasicGroupStore::BasicGroupStore(Query query, QObject *parent) : QObject(parent), m_query(std::move(query)) {}

QCoro::Task<std::optional<TdBasicGroup>> BasicGroupStore::basicGroup(qint64 basicGroupId)
{
    // The lambda only feeds the store; the caller gets its group from the task.
    return m_cache.get(basicGroupId, TdRequests::getBasicGroup(basicGroupId), m_query, this,
                       [this](const QJsonObject &group) { ingest(group); });
}

void BasicGroupStore::ingest(const QJsonObject &basicGroup)
{
    std::optional<TdBasicGroup> record = TdBasicGroup::from(basicGroup);
    if (!record)
        return;
    const qint64 id = record->id;
    // Stored before the signal, so a slot that calls find() gets the new record.
    m_cache.put(id, std::move(*record));
    emit basicGroupChanged(id);
}

SupergroupStore::SupergroupStore(Query query, QObject *parent) : QObject(parent), m_query(std::move(query)) {}

QCoro::Task<std::optional<TdSupergroup>> SupergroupStore::supergroup(qint64 supergroupId)
{
    return m_cache.get(supergroupId, TdRequests::getSupergroup(supergroupId), m_query, this,
                       [this](const QJsonObject &group) { ingest(group); });
}

void SupergroupStore::ingest(const QJsonObject &supergroup)
{
    std::optional<TdSupergroup> record = TdSupergroup::from(supergroup);
    if (!record)
        return;
    // Copied out first because the record is moved from on the next line.
    const qint64 id = record->id;
    m_cache.put(id, std::move(*record));
    emit supergroupChanged(id);
}
