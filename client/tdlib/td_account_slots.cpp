/*
 * Keeps account slots, their TDLib clients and their directories on disk in step. Call open()
 * first: it takes the preferences, drops slots whose database is incomplete or malformed, and
 * starts a client for each slot left. Two maps link slots and client ids in both directions;
 * createClient() fills them and closeClient() clears them. After open(), add() and activate() save
 * the slot list themselves, while startClient(), closeClient() and closeAndForget() change memory
 * only until persist() runs.
 */
#include "td_account_slots.h"

#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "td_transport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcTdClient)

namespace {
const QString kSlotsKey = QStringLiteral("sintrel.accountSlots");
const QString kActiveKey = QStringLiteral("sintrel.activeSlot");

// TDLib sends no updates for a new client id until it gets a first request for it. This small
// query serves as that request, and its answer is not needed here.
QJsonObject wakeRequest() { return QJsonObject{{"@type", QStringLiteral("getOption")}, {"name", "version"}}; }
} // namespace

TdAccountSlots::TdAccountSlots(TdTransport &transport, QString configuredAppSupportPath)
    : m_transport(transport),
      m_configuredAppSupportPath(std::move(configuredAppSupportPath))
{}

void TdAccountSlots::open(std::shared_ptr<Preferences> prefs, const QString &appSupportPath)
{
    // Both members must be set before the next step: reading the list needs the preferences, and
    // checking the slots needs the path.
    m_prefs = std::move(prefs);
    m_appSupportPath = appSupportPath;
    // The check runs before any client exists, because it deletes or renames database files that a
    // running client would be using.
    const QList<int> kept = quarantineMalformedSessionStringSlots(readSlotList());
    // Read only now, since the quarantine may have rewritten this key.
    const std::optional<qint64> savedActive = m_prefs->getInt(kActiveKey);
    m_slots = kept;
    // The kept list has at least one entry, so first() is valid. A saved slot 2 with 0 and 1 kept
    // falls back to 0.
    m_activeSlot
        = savedActive && kept.contains(static_cast<int>(*savedActive)) ? static_cast<int>(*savedActive) : kept.first();
    // All clients are created and mapped before the first request goes out, so slotOfClient()
    // already knows each id when updates begin.
    for (int slot : std::as_const(m_slots))
        createClient(slot);
    m_activeClientId = m_clientIdBySlot.value(m_activeSlot, 0);
    for (int slot : std::as_const(m_slots))
        m_transport.send(m_clientIdBySlot.value(slot), wakeRequest());
}

int TdAccountSlots::createClient(int slot)
{
    const int id = m_transport.createClient();
    m_clientIdBySlot.insert(slot, id);
    m_slotByClientId.insert(id, slot);
    return id;
}

QString TdAccountSlots::databaseDirectory(int slot) const
{
    // Slot 0's directory is the parent of all the others. Removing it whole would delete every
    // account, so the code that clears data treats slot 0 apart.
    const QString base = m_appSupportPath + QStringLiteral("/tdlib");
    return slot == 0 ? base : base + QStringLiteral("/account-") + QString::number(slot);
}

std::optional<int> TdAccountSlots::clientId(int slot) const
{
    const auto it = m_clientIdBySlot.constFind(slot);
    if (it == m_clientIdBySlot.cend())
        return std::nullopt;
    return *it;
}

std::optional<int> TdAccountSlots::slotOfClient(int clientId) const
{
    const auto it = m_slotByClientId.constFind(clientId);
    if (it == m_slotByClientId.cend())
        return std::nullopt;
    return *it;
}

QList<int> TdAccountSlots::readSlotList()
{
    QList<int> slotList;
    const QStringList stored = m_prefs->getStringList(kSlotsKey).value_or(QStringList());
    for (const QString &text : stored) {
        bool ok = false;
        const int slot = text.toInt(&ok, 10);
        // One bad entry such as "1a" stops open() with an error instead of being skipped. Nothing
        // has been deleted or rewritten by then.
        if (!ok)
            throw FormatError(QStringLiteral("Invalid account slot \"%1\"").arg(text));
        slotList.append(slot);
    }
    if (slotList.isEmpty())
        slotList.append(0);
    return slotList;
}

bool TdAccountSlots::isMalformedSessionStringBinlog(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Cannot read ") + path);
    const QByteArray head = file.read(64);
    file.close();
    // The last comparison reads bytes 29 to 32, so 33 bytes are the least that can be judged. A
    // shorter file counts as not malformed.
    if (head.size() < 33)
        return false;
    return static_cast<uchar>(head[14]) == 0x28 && static_cast<uchar>(head[15]) == 0x2A
        && head.mid(29, 4) == QByteArrayLiteral("auth");
}

QList<int> TdAccountSlots::quarantineMalformedSessionStringSlots(const QList<int> &slotList)
{
    QList<int> kept;
    bool changed = false;
    for (int slot : slotList) {
        const QString directory = databaseDirectory(slot);
        const QString binlog = directory + QStringLiteral("/td.binlog");
        // Slot 0 is exempt because a first start has no binlog yet. It then passes the next check
        // too, which answers false for a missing file, and is kept.
        if (slot != 0 && !QFileInfo::exists(binlog)) {
            qCInfo(lcTdClient).noquote() << "🔑 [Vesk] removing incomplete account slot" << slot;
            deleteDirectoryIfPresent(directory);
            changed = true;
            continue;
        }
        if (isMalformedSessionStringBinlog(binlog)) {
            qCInfo(lcTdClient).noquote() << "🔑 [Vesk] quarantining malformed restored session slot" << slot;
            if (slot != 0) {
                deleteDirectoryIfPresent(directory);
            } else {
                // Only the log is set aside here, as the directory also holds the other accounts.
                // QFile::rename does not overwrite, so an earlier copy has to go first.
                const QString target = binlog + QStringLiteral(".malformed-session-string");
                QFile::remove(target);
                QFile::rename(binlog, target);
            }
            changed = true;
            continue;
        }
        kept.append(slot);
    }
    if (kept.isEmpty())
        kept.append(0);
    // Stored slots 0, 1, 2 with 1 active, where 1 has no binlog, become 0, 2 with 0 active. If
    // nothing was dropped, the preferences are not written.
    if (changed) {
        QStringList texts;
        for (int slot : std::as_const(kept))
            texts << QString::number(slot);
        m_prefs->setStringList(kSlotsKey, texts);
        const std::optional<qint64> active = m_prefs->getInt(kActiveKey);
        if (!active || !kept.contains(static_cast<int>(*active)))
            m_prefs->setInt(kActiveKey, kept.first());
    }
    return kept;
}

int TdAccountSlots::nextSlot() const
{
    if (m_slots.isEmpty())
        return 0;
    // Gaps are not filled: slots 0, 1, 4 give 5. The highest number does come back once it is
    // forgotten, so after closeAndForget(4) the next slot is 2.
    return *std::max_element(m_slots.cbegin(), m_slots.cend()) + 1;
}

int TdAccountSlots::add()
{
    const int slot = nextSlot();
    m_slots.append(slot);
    const int id = createClient(slot);
    // The new slot is saved but not made active. If it still has no td.binlog at the next open(),
    // it is dropped there.
    persist();
    m_transport.send(id, wakeRequest());
    return slot;
}

int TdAccountSlots::startClient(int slot)
{
    // closeClient() leaves its slot listed, so a restart finds it here. A duplicate entry would
    // make open() create two clients for one directory.
    if (!m_slots.contains(slot))
        m_slots.append(slot);
    const int id = createClient(slot);
    m_transport.send(id, wakeRequest());
    return id;
}

bool TdAccountSlots::activate(int slot)
{
    const auto client = m_clientIdBySlot.constFind(slot);
    if (client == m_clientIdBySlot.cend())
        return false;
    m_activeSlot = slot;
    // This is a stored copy of the id. After startClient() on the active slot, activeClientId()
    // changes only when activate() runs again.
    m_activeClientId = *client;
    persist();
    return true;
}

std::optional<int> TdAccountSlots::closeClient(int slot)
{
    const auto it = m_clientIdBySlot.find(slot);
    if (it == m_clientIdBySlot.end())
        return std::nullopt;
    const int id = *it;
    m_clientIdBySlot.erase(it);
    // The reverse entry is removed after this call, so slotOfClient() can still name the slot
    // while the transport closes the client.
    m_transport.close(id);
    m_slotByClientId.remove(id);
    return id;
}

std::optional<int> TdAccountSlots::closeAndForget(int slot)
{
    const std::optional<int> closed = closeClient(slot);
    // The active slot, the saved list and the data on disk stay as they were; activate(),
    // persist() and deleteSlotData() change those.
    m_slots.removeAll(slot);
    return closed;
}

void TdAccountSlots::persist()
{
    if (!m_prefs)
        return;
    QStringList texts;
    for (int slot : std::as_const(m_slots))
        texts << QString::number(slot);
    m_prefs->setStringList(kSlotsKey, texts);
    m_prefs->setInt(kActiveKey, m_activeSlot);
}

const QString &TdAccountSlots::resolveAppSupportPath()
{
    // A path from open() wins, then the configured one, then Qt's. An empty result is not final:
    // the next call tries again.
    if (m_appSupportPath.isEmpty())
        m_appSupportPath = !m_configuredAppSupportPath.isEmpty()
            ? m_configuredAppSupportPath
            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return m_appSupportPath;
}

void TdAccountSlots::ensureAppSupportPath()
{
    if (resolveAppSupportPath().isEmpty())
        throw StateError(QStringLiteral("No data directory for account slots"));
}

void TdAccountSlots::deleteDirectoryIfPresent(const QString &path)
{
    QFileInfo info(path);
    // exists() follows links and is false for a broken one, so isSymLink() is needed to have that
    // link removed as well.
    if (!info.exists() && !info.isSymLink())
        return;
    // isDir() follows links too. Testing for a link first removes the link itself and leaves the
    // directory it points to alone.
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        return;
    }
    // Links inside are removed, never followed.
    if (!QDir(path).removeRecursively() && QFileInfo::exists(path))
        throw StateError(QStringLiteral("Cannot delete ") + path);
}

void TdAccountSlots::recreateDirectory(const QString &path)
{
    deleteDirectoryIfPresent(path);
    if (!QDir().mkpath(path))
        throw StateError(QStringLiteral("Cannot create ") + path);
}

void TdAccountSlots::deleteSlotData(int slot) const
{
    const QString directory = databaseDirectory(slot);
    if (!QFileInfo(directory).isDir())
        return;
    if (slot != 0) {
        deleteDirectoryIfPresent(directory);
        return;
    }
    // Slot 0 is emptied entry by entry to spare the account directories inside it. The Hidden and
    // System filters add dot files and broken links, which would otherwise stay behind.
    const QFileInfoList entries
        = QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QStringLiteral("account-")))
            continue;
        if (entry.isDir() && !entry.isSymLink()) {
            deleteDirectoryIfPresent(entry.filePath());
        } else if (!QFile::remove(entry.filePath()) && (entry.exists() || entry.isSymLink())) {
            throw StateError(QStringLiteral("Cannot delete ") + entry.filePath());
        }
    }
}
