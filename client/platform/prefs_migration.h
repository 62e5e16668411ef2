#pragma once

#include "platform/preferences.h"

#include <QCoro/QCoroTask>

#include <optional>

// Reads of "vesk." keys that fall back to the legacy "quisto." key and copy a found value
// forward. Writes go straight to the store.
namespace PrefsMigration {

QString legacyKey(const QString &key);
std::optional<bool> getBool(Preferences &store, const QString &key);
std::optional<QString> getString(Preferences &store, const QString &key);
std::optional<qint64> getInt(Preferences &store, const QString &key);
bool containsKey(const Preferences &store, const QString &key);

// Copies every legacy "quisto.video.resume." entry to its "vesk.video.resume." key unless
// that key is present already. Legacy entries stay.
QCoro::Task<> migratePrefixedKeys(Preferences &store);

} // namespace PrefsMigration
