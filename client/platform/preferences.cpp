/*
 * Stores typed preferences on top of raw reads and writes. Each typed setter wraps its value in a
 * QVariant for writeRaw, and each getter asks raw and accepts only its own type. The settings
 * backend turns a value into tagged text with encode and back with decode, and syncs after each
 * write or removal; the memory backend keeps the QVariant as it is. One process-wide store sits in
 * a slot behind a mutex and is made on first use unless setShared filled the slot before.
 */
#include "preferences.h"

#include "private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {

std::shared_ptr<Preferences> &sharedSlot()
{
    static std::shared_ptr<Preferences> store;
    return store;
}

// Guards the slot only, not the values in the store it points to.
QMutex &sharedMutex()
{
    static QMutex mutex;
    return mutex;
}

// INI values are texts; a short type tag keeps the type.
QString encode(const QVariant &value)
{
    // Each tag written here needs its branch in decode, or the value reads back as missing.
    // Integers must arrive as qint64: a QVariant holding a plain int would take the default branch
    // and come back as a text.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
    case QMetaType::LongLong:
        return QStringLiteral("int:") + QString::number(value.toLongLong());
    case QMetaType::Double:
        // With 17 significant digits a finite double reads back as the same number; 0.1 is written
        // as 0.10000000000000001.
        return QStringLiteral("double:") + QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QStringList:
        // JSON keeps the borders between entries, even when an entry holds a comma or a quote.
        return QStringLiteral("list:")
            + QString::fromUtf8(
                   QJsonDocument(QJsonArray::fromStringList(value.toStringList())).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("string:") + value.toString();
    }
}

QVariant decode(const QVariant &stored)
{
    if (!stored.isValid())
        return {};
    const QString text = stored.toString();
    // Only the first colon splits, so "string:a:b" gives the tag "string" and the text "a:b".
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return {};
    const QStringView tag = QStringView(text).left(colon);
    const QString body = text.mid(colon + 1);
    if (tag == u"bool") {
        if (body == u"true")
            return true;
        if (body == u"false")
            return false;
        return {};
    }
    if (tag == u"int") {
        bool ok = false;
        const qint64 v = body.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    if (tag == u"double") {
        bool ok = false;
        const double v = body.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    if (tag == u"string")
        return body;
    if (tag == u"list") {
        const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
        if (!doc.isArray())
            return {};
        QStringList list;
        for (const QJsonValue &v : doc.array()) {
            // One entry that is not a text rejects the whole list rather than shortening it.
            if (!v.isString())
                return {};
            list << v.toString();
        }
        return list;
    }
    return {};
}

} // namespace

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const QVariant v = raw(key);
    // A missing key gives an invalid QVariant, whose type does not match either, so it ends here
    // as well. The getters convert nothing: getDouble on a stored integer finds nothing.
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const QVariant v = raw(key);
    if (v.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return v.toLongLong();
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    const QVariant v = raw(key);
    if (v.typeId() != QMetaType::Double)
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant v = raw(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    const QVariant v = raw(key);
    if (v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return v.toStringList();
}

void Preferences::setBool(const QString &key, bool value) { writeRaw(key, QVariant(value)); }
void Preferences::setInt(const QString &key, qint64 value) { writeRaw(key, QVariant(value)); }
void Preferences::setDouble(const QString &key, double value) { writeRaw(key, QVariant(value)); }
void Preferences::setString(const QString &key, const QString &value) { writeRaw(key, QVariant(value)); }
void Preferences::setStringList(const QString &key, const QStringList &value) { writeRaw(key, QVariant(value)); }

std::shared_ptr<Preferences> Preferences::shared()
{
    // Held across the check and the creation, so that two threads asking first get the same store.
    QMutexLocker lock(&sharedMutex());
    auto &store = sharedSlot();
    if (!store)
        store = std::make_shared<SettingsPreferences>();
    return store;
}

// Holders of the earlier store keep it alive through their shared_ptr; a null store makes the next
// shared() create the default one.
void Preferences::setShared(std::shared_ptr<Preferences> store)
{
    QMutexLocker lock(&sharedMutex());
    sharedSlot() = std::move(store);
}

QStringList MemoryPreferences::keys() const { return m_values.keys(); }

QVariant MemoryPreferences::raw(const QString &key) const { return m_values.value(key); }

void MemoryPreferences::writeRaw(const QString &key, const QVariant &value) { m_values.insert(key, value); }

void MemoryPreferences::removeRaw(const QString &key) { m_values.remove(key); }

SettingsPreferences::SettingsPreferences()
    : SettingsPreferences(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                          + QStringLiteral("/preferences.ini"))
{}

SettingsPreferences::SettingsPreferences(const QString &filePath)
{
    // Credentials and proxy settings live here: the folder and the file are the user's only.
    PrivateFiles::ensureFolder(QFileInfo(filePath).absolutePath());
    // Made before QSettings opens it, so the file has its mode before the first value is written.
    PrivateFiles::ensureFile(filePath);
    // QSettings locks "<file>.lock" while it writes; a process killed meanwhile leaves it.
    // A lock whose owner is gone is taken over and removed here (one held by a live process
    // is left alone).
    QLockFile leftover(filePath + QStringLiteral(".lock"));
    if (leftover.tryLock(0))
        leftover.unlock();
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

SettingsPreferences::~SettingsPreferences() { m_settings->sync(); }

QStringList SettingsPreferences::keys() const
{
    QStringList result;
    for (const QString &k : m_settings->allKeys()) {
        // Entries that decode rejects are left out, so the list agrees with containsKey.
        if (decode(m_settings->value(k)).isValid())
            result << k;
    }
    return result;
}

QVariant SettingsPreferences::raw(const QString &key) const { return decode(m_settings->value(key)); }

void SettingsPreferences::sync() { m_settings->sync(); }

void SettingsPreferences::writeRaw(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, encode(value));
    // QSettings would otherwise keep the change in memory until its next automatic sync.
    m_settings->sync();
}

void SettingsPreferences::removeRaw(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}
