/*
 * Holds the saved messages in memory and mirrors them to one preference value. add, remove and
 * markRead change the list, then save, then emit changed, and do none of this when there is
 * nothing to change. Loading splits the stored list into items and raw elements that did not read
 * as items; saving writes both back. Until preferences are bound, changes live in memory only, and
 * the load in initialize replaces them.
 */
#include "read_later_store.h"

#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <algorithm>

// Defines the category that the actions and the inbox model only declare; a second definition
// would fail to link.
Q_LOGGING_CATEGORY(lcReadLater, "vesk.readlater")

using namespace Qt::StringLiterals;

ReadLaterStore &ReadLaterStore::shared()
{
    // Never deleted, so objects that still use the store while the process exits do not find it
    // destroyed.
    static auto *store = new ReadLaterStore;
    return *store;
}

ReadLaterStore::ReadLaterStore(QObject *parent) : QObject(parent) {}

void ReadLaterStore::initialize(std::shared_ptr<Preferences> prefs)
{
    m_prefs = std::move(prefs);
    load();
}

int ReadLaterStore::unreadCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [](const ReadLaterItem &i) { return !i.read; }));
}

bool ReadLaterStore::contains(qint64 chatId, qint64 messageId) const
{
    return std::any_of(m_items.cbegin(), m_items.cend(),
                       [&](const ReadLaterItem &i) { return i.sameMessage(chatId, messageId); });
}

bool ReadLaterStore::add(const ReadLaterItem &item)
{
    if (contains(item.chatId, item.messageId))
        return false;
    // Prepending keeps the newest first without a sort; the next load orders by addedAt again.
    m_items.prepend(item);
    save();
    emit changed();
    return true;
}

void ReadLaterStore::remove(qint64 chatId, qint64 messageId)
{
    const qsizetype dropped
        = m_items.removeIf([&](const ReadLaterItem &i) { return i.sameMessage(chatId, messageId); });
    if (dropped == 0)
        return;
    // Saved before the signal, so a listener finds the preferences already in step with the list.
    save();
    emit changed();
}

void ReadLaterStore::markRead(qint64 chatId, qint64 messageId)
{
    // Loading does not drop duplicates, so several items may match; they are all marked, with one
    // save and one signal.
    bool changedAny = false;
    for (ReadLaterItem &item : m_items) {
        if (item.sameMessage(chatId, messageId) && !item.read) {
            item.read = true;
            changedAny = true;
        }
    }
    if (!changedAny)
        return;
    save();
    emit changed();
}

void ReadLaterStore::load()
{
    m_items.clear();
    m_keptAside.clear();
    if (!m_prefs)
        return;
    const std::optional<QString> text = m_prefs->getString(QLatin1StringView(kKey));
    if (!text || text->isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Text that fails to parse gives a null document, which is not an array either, so both cases
    // end here with an empty list.
    if (!document.isArray()) {
        qCWarning(lcReadLater).noquote() << "ReadLater load failed:"
                                         << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                                     : u"not a list"_s);
        // The next save would write over it: the value is kept under a key of its own.
        m_prefs->setString(QLatin1StringView(kUnreadableKey), *text);
        return;
    }
    int malformed = 0;
    for (const QJsonValue &value : document.array()) {
        ReadLaterItem item;
        switch (ReadLaterItem::fromJson(value, &item)) {
        case ReadLaterItem::Reading::Item:
            m_items.append(std::move(item));
            break;
        case ReadLaterItem::Reading::Malformed:
            ++malformed;
            [[fallthrough]];
        case ReadLaterItem::Reading::Skipped:
            // QJsonDocument takes only an array or object at the top level, so the value is
            // wrapped and the brackets are cut off again: 5 becomes [5] and then 5.
            m_keptAside.append(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
            break;
        }
    }
    if (malformed > 0)
        qCWarning(lcReadLater) << "ReadLater load skipped" << malformed << "malformed items; they are kept";
    // Newest first; items with equal addedAt keep their stored order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const ReadLaterItem &a, const ReadLaterItem &b) { return a.addedAt > b.addedAt; });
}

void ReadLaterStore::save()
{
    if (!m_prefs)
        return;
    QByteArray out = "[";
    for (const ReadLaterItem &item : m_items) {
        // The size is 1 while only the bracket is there, so the first element gets no comma, be it
        // an item or, with no items, a raw one.
        if (out.size() > 1)
            out += ',';
        out += item.toJsonText();
    }
    for (const QByteArray &raw : m_keptAside) {
        if (out.size() > 1)
            out += ',';
        out += raw;
    }
    out += ']';
    m_prefs->setString(QLatin1StringView(kKey), QString::fromUtf8(out));
}
