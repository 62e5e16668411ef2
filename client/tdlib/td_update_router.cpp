#include "td_update_router.h"

namespace {
const QLatin1StringView kType("@type");
} // namespace

TdUpdateRouter::TdUpdateRouter(QObject *parent) : QObject(parent) {}

TdUpdateRouter::~TdUpdateRouter()
{
    for (auto it = m_idsByContext.cbegin(); it != m_idsByContext.cend(); ++it)
        disconnect(it.key(), &QObject::destroyed, this, nullptr);
}

int TdUpdateRouter::subscribe(QObject *context, std::initializer_list<const char *> types, Handler handler)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(types.size()));
    for (const char *type : types)
        list.append(QString::fromLatin1(type));
    return subscribe(context, list, std::move(handler));
}

int TdUpdateRouter::subscribe(QObject *context, const QStringList &types, Handler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->id = ++m_nextId;
    entry->context = context;
    entry->handler = std::move(handler);
    for (const QString &type : types) {
        EntryList &list = m_byType[type];
        if (!list.contains(entry))
            list.append(entry);
    }
    m_byId.insert(entry->id, entry);
    m_typesById.insert(entry->id, types);
    if (context) {
        QList<int> &ids = m_idsByContext[context];
        if (ids.isEmpty())
            connect(context, &QObject::destroyed, this, [this, context] { unsubscribeAll(context); });
        ids.append(entry->id);
    }
    return entry->id;
}

void TdUpdateRouter::unsubscribe(int id)
{
    const auto it = m_byId.constFind(id);
    if (it == m_byId.cend())
        return;
    const std::shared_ptr<Entry> entry = *it;
    if (QObject *context = entry->context.data()) {
        auto ids = m_idsByContext.find(context);
        if (ids != m_idsByContext.end()) {
            ids->removeOne(id);
            if (ids->isEmpty()) {
                m_idsByContext.erase(ids);
                disconnect(context, &QObject::destroyed, this, nullptr);
            }
        }
    }
    remove(entry);
}

void TdUpdateRouter::unsubscribeAll(QObject *context)
{
    const QList<int> ids = m_idsByContext.take(context);
    for (int id : ids) {
        const auto it = m_byId.constFind(id);
        if (it != m_byId.cend())
            remove(*it);
    }
}

void TdUpdateRouter::remove(const std::shared_ptr<Entry> &entry)
{
    entry->removed = true;
    for (const QString &type : m_typesById.take(entry->id)) {
        auto list = m_byType.find(type);
        if (list == m_byType.end())
            continue;
        list->second.removeOne(entry);
        if (list->second.isEmpty())
            m_byType.erase(list);
    }
    m_byId.remove(entry->id);
}

void TdUpdateRouter::deliver(const QJsonObject &update) const { deliver(update, update.value(kType).toString()); }

void TdUpdateRouter::deliver(const QJsonObject &update, const QString &type) const
{
    const auto it = m_byType.find(type);
    if (it == m_byType.cend())
        return;
    // A copy: handlers may change the subscriptions while this update is delivered.
    const EntryList entries = it->second;
    for (const std::shared_ptr<Entry> &entry : entries) {
        if (entry->removed)
            continue;
        entry->handler(update);
    }
}

int TdUpdateRouter::subscriberCount(const QString &type) const
{
    const auto it = m_byType.find(type);
    return it == m_byType.cend() ? 0 : static_cast<int>(it->second.size());
}
