// Account slotList: the slot list, slot directories, adding, activating and removing slotList.
#include "td_client.h"

#include "platform/app_errors.h"
#include "platform/preferences.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

// Keeps the list of account slots and their TDLib directories, in memory and in the preferences. A
// slot number leads to a directory and, through m_clientIdBySlot and its reverse m_slotByClientId,
// to a running client. Stored slots are read and cleared of broken session files through
// preferences and disk alone; adding, activating and removing work on m_slots and then call
// persist(). Closing a slot leaves its files on disk; deleteSlotData removes those separately.
Q_DECLARE_LOGGING_CATEGORY(lcTdClient)

namespace {
const QString kSlotsKey = QStringLiteral("sintrel.accountSlots");
const QString kActiveKey = QStringLiteral("sintrel.activeSlot");
} // namespace

// Slot 0 lives in the tdlib directory itself and the others are nested in it, so slot 2 gives
// tdlib/account-2. Deleting the whole directory of slot 0 would therefore take the other accounts
// with it.
QString TdClient::databaseDirectory(int slot) const
{
    const QString base = m_appSupportPath + QStringLiteral("/tdlib");
    return slot == 0 ? base : base + QStringLiteral("/account-") + QString::number(slot);
}

std::optional<int> TdClient::clientId(int slot) const
{
    const auto it = m_clientIdBySlot.constFind(slot);
    if (it == m_clientIdBySlot.cend())
        return std::nullopt;
    return *it;
}

// A missing or empty stored list gives {0}, so callers can rely on at least one slot. One entry
// that is not a decimal integer makes the whole read throw.
QList<int> TdClient::readSlotList()
{
    QList<int> slotList;
    const QStringList stored = m_prefs->getStringList(kSlotsKey).value_or(QStringList());
    for (const QString &text : stored) {
        bool ok = false;
        const int slot = text.toInt(&ok, 10);
        if (!ok)
            throw FormatError(QStringLiteral("Invalid account slot \"%1\"").arg(text));
        slotList.append(slot);
    }
    if (slotList.isEmpty())
        slotList.append(0);
    return slotList;
}

bool TdClient::isMalformedSessionStringBinlog(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Cannot read ") + path);
    const QByteArray head = file.read(64);
    file.close();
    // The last bytes compared are 29 to 32, so 33 bytes are the least the checks below may index.
    // A shorter file counts as well formed.
    if (head.size() < 33)
        return false;
    return static_cast<uchar>(head[14]) == 0x28 && static_cast<uchar>(head[15]) == 0x2A
        && head.mid(29, 4) == QByteArrayLiteral("auth");
}

// Returns the slots worth starting and rewrites the preferences only when one was dropped. With
// slots 0, 1, 2 and no td.binlog in slot 1, the result is {0, 2}; if 1 was the active slot, 0
// becomes active.
QList<int> TdClient::quarantineMalformedSessionStringSlots(const QList<int> &slotList)
{
    QList<int> kept;
    bool changed = false;
    for (int slot : slotList) {
        const QString directory = databaseDirectory(slot);
        const QString binlog = directory + QStringLiteral("/td.binlog");
        // Slot 0 may lack a binlog and still be kept; any other slot without one is deleted.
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
                // Only the binlog is moved aside here, because the directory of slot 0 also holds
                // the other accounts. QFile::rename does not overwrite, so an earlier quarantined
                // copy has to go first.
                const QString target = binlog + QStringLiteral(".malformed-session-string");
                QFile::remove(target);
                QFile::rename(binlog, target);
            }
            changed = true;
            continue;
        }
        kept.append(slot);
    }
    // If slot 0 was the only one and its binlog was moved away, it comes back here as a slot
    // without a session.
    if (kept.isEmpty())
        kept.append(0);
    if (changed) {
        QStringList texts;
        for (int slot : std::as_const(kept))
            texts << QString::number(slot);
        m_prefs->setStringList(kSlotsKey, texts);
        // The stored active slot may be among those dropped, or never have been set; the first
        // kept slot then takes its place.
        const std::optional<qint64> active = m_prefs->getInt(kActiveKey);
        if (!active || !kept.contains(static_cast<int>(*active)))
            m_prefs->setInt(kActiveKey, kept.first());
    }
    return kept;
}

// One above the highest number in use, without filling gaps: {0, 2} gives 3, and an empty list
// gives 0.
int TdClient::nextSlot() const
{
    if (m_slots.isEmpty())
        return 0;
    return *std::max_element(m_slots.cbegin(), m_slots.cend()) + 1;
}

// Makes a slot with its own client but leaves the active slot as it is; the caller follows with
// setActive if it wants to switch.
int TdClient::addSlot()
{
    const int slot = nextSlot();
    m_slots.append(slot);
    const int id = createClient(slot);
    persist();
    sendRaw(id, QJsonObject{{"@type", QStringLiteral("getOption")}, {"name", "version"}});
    return slot;
}

// A slot without a client is ignored. Choosing the slot that is already active still saves and
// applies the proxy, but emits nothing. The signals come last, so that their handlers already see
// the new slot and client id.
void TdClient::setActive(int slot)
{
    const auto client = m_clientIdBySlot.constFind(slot);
    if (client == m_clientIdBySlot.cend())
        return;
    const int previous = m_activeSlot;
    m_activeSlot = slot;
    m_activeClientId = *client;
    persist();
    applySavedProxyToClientOnce(m_activeClientId);
    if (slot != previous) {
        emit unreadCountsChanged();
        emit activeSlotChanged();
    }
}

// The active slot is refused, so another one must be activated first.
void TdClient::removeSlot(int slot)
{
    if (slot == m_activeSlot || !m_slots.contains(slot))
        return;
    closeAndForgetSlot(slot);
    persist();
}

// The new slot is added while the old one is still listed, so the two get different numbers and
// directories: {0} becomes {0, 1} and then {1}. Closing the old one first would empty the list and
// hand out 0 again. The switch also has to precede the closing, so that the active client is not
// the one closed.
int TdClient::replaceActiveWithFreshLoginSlot()
{
    const int old = m_activeSlot;
    const int fresh = addSlot();
    setActive(fresh);
    if (m_slots.contains(old)) {
        closeAndForgetSlot(old);
        persist();
    }
    return fresh;
}

void TdClient::closeClientForSlot(int slot)
{
    const auto it = m_clientIdBySlot.find(slot);
    if (it == m_clientIdBySlot.end())
        return;
    // The id is copied because erasing the entry invalidates the iterator, and the cleanup below
    // still needs it.
    const int id = *it;
    m_clientIdBySlot.erase(it);
    sendRaw(id, QJsonObject{{"@type", QStringLiteral("close")}});
    m_slotByClientId.remove(id);
    m_chatFoldersByClient.remove(id);
    m_proxyAppliedClients.remove(id);
    if (m_unreadByClient.remove(id) > 0)
        emit unreadCountsChanged();
}

void TdClient::closeAndForgetSlot(int slot)
{
    closeClientForSlot(slot);
    m_slots.removeAll(slot);
}

// Writes the list and the active slot together; without preferences it does nothing.
void TdClient::persist()
{
    if (!m_prefs)
        return;
    QStringList texts;
    for (int slot : std::as_const(m_slots))
        texts << QString::number(slot);
    m_prefs->setStringList(kSlotsKey, texts);
    m_prefs->setInt(kActiveKey, m_activeSlot);
}

void TdClient::deleteDirectoryIfPresent(const QString &path)
{
    // exists() follows links and is false for a dangling one, hence the separate link test. A link
    // is removed itself and its target is left alone.
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        return;
    }
    // Links inside are removed, never followed.
    if (!QDir(path).removeRecursively() && QFileInfo::exists(path))
        throw StateError(QStringLiteral("Cannot delete ") + path);
}

// Deletes a slot's files but leaves the slot list as it is. A missing directory is no error.
QCoro::Task<> TdClient::deleteSlotData(int slot)
{
    const QString directory = databaseDirectory(slot);
    if (!QFileInfo(directory).isDir())
        co_return;
    if (slot != 0) {
        deleteDirectoryIfPresent(directory);
        co_return;
    }
    const QFileInfoList entries = QDir(directory).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // These are the directories of the other accounts inside that of slot 0, and they must
        // survive.
        if (entry.fileName().startsWith(QStringLiteral("account-")))
            continue;
        if (entry.isDir() && !entry.isSymLink()) {
            deleteDirectoryIfPresent(entry.filePath());
        } else if (!QFile::remove(entry.filePath()) && (entry.exists() || entry.isSymLink())) {
            throw StateError(QStringLiteral("Cannot delete ") + entry.filePath());
        }
    }
    co_return;
}

// Fills in the support path if it is still empty, since databaseDirectory builds on it; a path
// given in the options wins over the standard location.
QCoro::Task<QString> TdClient::sessionFileForSlot(int slot)
{
    if (m_appSupportPath.isEmpty())
        m_appSupportPath = !m_options.appSupportPath.isEmpty()
            ? m_options.appSupportPath
            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    co_return databaseDirectory(slot) + QStringLiteral("/td.binlog");
}
