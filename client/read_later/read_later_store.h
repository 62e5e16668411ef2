#pragma once

#include "read_later_item.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <memory>

class Preferences;

// The messages kept to read later, one list for the whole app (every account), newest first,
// stored as one JSON list under "vesk.readLater.items". Elements that do not read as an item
// are kept aside as they were and written back after the items, so a stored list with a
// broken element loses nothing; a stored value that is not a JSON list is copied to
// "vesk.readLater.items.unreadable" before anything is written over it.
class ReadLaterStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKey = "vesk.readLater.items";
    static constexpr const char *kUnreadableKey = "vesk.readLater.items.unreadable";

    // The process's store, empty and unbound until initialize.
    static ReadLaterStore &shared();

    explicit ReadLaterStore(QObject *parent = nullptr);

    // Binds the preferences and loads the list (no notification).
    void initialize(std::shared_ptr<Preferences> prefs);
    bool isInitialized() const { return m_prefs != nullptr; }

    // A copy of the list.
    QList<ReadLaterItem> items() const { return m_items; }
    int unreadCount() const;
    bool contains(qint64 chatId, qint64 messageId) const;
    // False when the message is saved already (nothing changes); else it goes first.
    bool add(const ReadLaterItem &item);
    // Drops the message; saves and notifies only when it was there.
    void remove(qint64 chatId, qint64 messageId);
    // Marks the message read; saves and notifies only when that changed something.
    void markRead(qint64 chatId, qint64 messageId);
    // Stored elements that did not read as items, kept for the next save.
    const QByteArrayList &keptAside() const { return m_keptAside; }

signals:
    void changed();

private:
    void load();
    void save();

    std::shared_ptr<Preferences> m_prefs;
    QList<ReadLaterItem> m_items;
    QByteArrayList m_keptAside;
};
