/*
 * Reads preferences under their current key and falls back to the legacy key. The typed getters
 * pass their store reads and writes to migrated, which does the lookup and copies a legacy value
 * forward, so a getter may write to the store. migratePrefixedKeys copies a whole group of keys
 * whose endings are not known beforehand. A value under the current key wins over a legacy one.
 */
#include "prefs_migration.h"

namespace PrefsMigration {

namespace {

const QString kLegacyPrefix = QStringLiteral("quisto.");
const QString kPrefix = QStringLiteral("vesk.");

template <typename T, typename Read, typename Write>
std::optional<T> migrated(Preferences &store, const QString &key, Read read, Write write)
{
    // Presence decides, not type: a current value of another type gives nothing and does not fall
    // back to the legacy one.
    if (store.containsKey(key))
        return read(key);
    const QString legacy = legacyKey(key);
    if (!store.containsKey(legacy))
        return std::nullopt;
    const std::optional<T> value = read(legacy);
    if (value && legacy != key)
        write(key, *value);
    return value;
}

} // namespace

// For example "vesk.a" and "a" both give "quisto.a", and "quisto.a" stays as it is.
QString legacyKey(const QString &key)
{
    if (key.startsWith(kPrefix))
        return kLegacyPrefix + key.mid(kPrefix.size());
    if (key.startsWith(kLegacyPrefix))
        return key;
    return kLegacyPrefix + key;
}

std::optional<bool> getBool(Preferences &store, const QString &key)
{
    return migrated<bool>(
        store, key, [&](const QString &k) { return store.getBool(k); },
        [&](const QString &k, bool v) { store.setBool(k, v); });
}

std::optional<QString> getString(Preferences &store, const QString &key)
{
    return migrated<QString>(
        store, key, [&](const QString &k) { return store.getString(k); },
        [&](const QString &k, const QString &v) { store.setString(k, v); });
}

std::optional<qint64> getInt(Preferences &store, const QString &key)
{
    return migrated<qint64>(
        store, key, [&](const QString &k) { return store.getInt(k); },
        [&](const QString &k, qint64 v) { store.setInt(k, v); });
}

bool containsKey(const Preferences &store, const QString &key)
{
    return store.containsKey(key) || store.containsKey(legacyKey(key));
}

QCoro::Task<> migratePrefixedKeys(Preferences &store)
{
    const QString prefix = QStringLiteral("vesk.video.resume.");
    const QString legacyPrefix = legacyKey(prefix);
    QStringList legacyKeys;
    // Collected first, since the loop below adds keys to the store.
    for (const QString &key : store.keys()) {
        if (key.startsWith(legacyPrefix))
            legacyKeys.append(key);
    }
    for (const QString &legacy : std::as_const(legacyKeys)) {
        const QString key = prefix + legacy.mid(legacyPrefix.size());
        // A second run thus skips what the first one copied.
        if (store.containsKey(key))
            continue;
        // Each getter accepts only its own stored type, so at most one branch matches and the copy
        // keeps the type.
        if (const auto value = store.getBool(legacy))
            store.setBool(key, *value);
        else if (const auto value = store.getInt(legacy))
            store.setInt(key, *value);
        else if (const auto value = store.getDouble(legacy))
            store.setDouble(key, *value);
        else if (const auto value = store.getString(legacy))
            store.setString(key, *value);
        else if (const auto value = store.getStringList(legacy))
            store.setStringList(key, *value);
    }
    // Nothing above suspends, so the copying is finished when the call returns; this line makes
    // the function a coroutine.
    co_return;
}

} // namespace PrefsMigration
