#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class Preferences;
class TdTransport;

// The account slots: their list and the active one (persisted), one TDLib client per slot,
// and each slot's data directory. Slot 0 lives in "<data>/tdlib", slot n in
// "<data>/tdlib/account-n".
class TdAccountSlots {
public:
    TdAccountSlots(TdTransport &transport, QString configuredAppSupportPath);

    // Reads the persisted slots, drops incomplete or malformed ones, picks the active slot
    // and wakes one client per slot.
    void open(std::shared_ptr<Preferences> prefs, const QString &appSupportPath);

    QList<int> slotList() const { return m_slots; }
    bool contains(int slot) const { return m_slots.contains(slot); }
    std::optional<int> clientId(int slot) const;
    std::optional<int> slotOfClient(int clientId) const;
    const QMap<int, int> &clientsBySlot() const { return m_clientIdBySlot; }
    int activeSlot() const { return m_activeSlot; }
    int activeClientId() const { return m_activeClientId; }
    int nextSlot() const;

    // A new slot with a woken client, persisted.
    int add();
    // A woken client for the slot, which is listed but not persisted.
    int startClient(int slot);
    // False when the slot has no client.
    bool activate(int slot);
    // Closes the slot's client; the closed client's id.
    std::optional<int> closeClient(int slot);
    // Closes the slot's client and drops it from the list.
    std::optional<int> closeAndForget(int slot);
    void persist();

    QString databaseDirectory(int slot) const;
    const QString &appSupportPath() const { return m_appSupportPath; }
    // The data directory, resolved when still unknown; may stay empty.
    const QString &resolveAppSupportPath();
    // Like resolveAppSupportPath, and a StateError when there is none.
    void ensureAppSupportPath();
    void deleteSlotData(int slot) const;

    static bool isMalformedSessionStringBinlog(const QString &path);
    // Removes a file, a link (never followed) or a directory tree.
    static void deleteDirectoryIfPresent(const QString &path);
    // Deletes the directory when present and creates it empty.
    static void recreateDirectory(const QString &path);

private:
    QList<int> readSlotList();
    QList<int> quarantineMalformedSessionStringSlots(const QList<int> &slotList);
    int createClient(int slot);

    TdTransport &m_transport;
    QString m_configuredAppSupportPath;
    std::shared_ptr<Preferences> m_prefs;
    QString m_appSupportPath;
    QMap<int, int> m_clientIdBySlot;
    QHash<int, int> m_slotByClientId;
    int m_activeClientId = 0;
    int m_activeSlot = 0;
    QList<int> m_slots{0};
};
