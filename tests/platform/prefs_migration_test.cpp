/*
 * Checks how settings move from the older "quisto." keys to the "vesk." ones. A read takes the new
 * key if it is there, and otherwise reads the legacy key and copies its value to the new one,
 * leaving the old entry in place. The video resume keys end in varying numbers, so they are copied
 * as a group by their prefix.
 */
#include "platform/prefs_migration.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

TEST(PrefsMigration, LegacyKeys)
{
    // The new prefix is swapped for the old one, a key that already has the old prefix is
    // unchanged, and a key with neither gets it added.
    EXPECT_EQ(PrefsMigration::legacyKey("vesk.ghostMode.enabled"), u"quisto.ghostMode.enabled");
    EXPECT_EQ(PrefsMigration::legacyKey("quisto.ghostMode.enabled"), u"quisto.ghostMode.enabled");
    EXPECT_EQ(PrefsMigration::legacyKey("enterToSend"), u"quisto.enterToSend");
}

TEST(PrefsMigration, ReadsPreferTheNewKeyAndCopyTheLegacyValueForward)
{
    MemoryPreferences store;
    store.setBool("vesk.ghostMode.enabled", false);
    store.setBool("quisto.ghostMode.enabled", true);
    // A stored false is a value and not a missing one, so it wins over the legacy true.
    EXPECT_EQ(PrefsMigration::getBool(store, "vesk.ghostMode.enabled"), false);

    store.setString("quisto.proxy.server", "proxy.example");
    EXPECT_EQ(PrefsMigration::getString(store, "vesk.proxy.server"), u"proxy.example");
    EXPECT_EQ(store.getString("vesk.proxy.server"), u"proxy.example");
    EXPECT_TRUE(store.containsKey("quisto.proxy.server"));

    store.setInt("quisto.proxy.port", 1080);
    EXPECT_EQ(PrefsMigration::getInt(store, "vesk.proxy.port"), 1080);
    EXPECT_EQ(store.getInt("vesk.proxy.port"), 1080);

    // Reading a key that is stored under neither name must not create an entry.
    const QStringList before = store.keys();
    EXPECT_FALSE(PrefsMigration::getBool(store, "vesk.appLock.enabled"));
    EXPECT_FALSE(PrefsMigration::getString(store, "quisto.appLock.pinHash"));
    EXPECT_EQ(store.keys().size(), before.size());
}

TEST(PrefsMigration, MistypedLegacyValueIsNotCopied)
{
    MemoryPreferences store;
    // The text "1080" is not an integer, so the read gives nothing and the new key stays free.
    store.setString("quisto.proxy.port", "1080");
    EXPECT_FALSE(PrefsMigration::getInt(store, "vesk.proxy.port"));
    EXPECT_FALSE(store.containsKey("vesk.proxy.port"));
}

TEST(PrefsMigration, ContainsKeyLooksAtTheLegacyKeyWithoutCopying)
{
    MemoryPreferences store;
    store.setBool("quisto.accountBackup.enabled", true);
    EXPECT_TRUE(PrefsMigration::containsKey(store, "vesk.accountBackup.enabled"));
    // Asking whether a key exists must leave the store as it was, unlike the reads that copy.
    EXPECT_FALSE(store.containsKey("vesk.accountBackup.enabled"));
    EXPECT_FALSE(PrefsMigration::containsKey(store, "vesk.appLock.enabled"));
}

TEST(PrefsMigration, PrefixedResumeKeysAreCopiedOnce)
{
    MemoryPreferences store;
    store.setInt("quisto.video.resume.12.34", 1500);
    store.setDouble("quisto.video.resume.5.6", 0.25);
    store.setString("quisto.video.resume.7.8", "x");
    store.setInt("quisto.video.resume.9.9", 1);
    // The new key already holds 2, so the legacy 1 must not replace it.
    store.setInt("vesk.video.resume.9.9", 2);
    store.setInt("quisto.other", 3);
    awaitTask(PrefsMigration::migratePrefixedKeys(store));
    EXPECT_EQ(store.getInt("vesk.video.resume.12.34"), 1500);
    EXPECT_EQ(store.getDouble("vesk.video.resume.5.6"), 0.25);
    EXPECT_EQ(store.getString("vesk.video.resume.7.8"), u"x");
    EXPECT_EQ(store.getInt("vesk.video.resume.9.9"), 2);
    EXPECT_FALSE(store.containsKey("vesk.other"));
    EXPECT_TRUE(store.containsKey("quisto.video.resume.12.34"));

    const QStringList keys = store.keys();
    // This plays a value changed after the first copy. A second run must keep 99 and not bring
    // back 1500, and the equal key count shows that nothing was added.
    store.setInt("vesk.video.resume.12.34", 99);
    awaitTask(PrefsMigration::migratePrefixedKeys(store));
    EXPECT_EQ(store.getInt("vesk.video.resume.12.34"), 99);
    EXPECT_EQ(store.keys().size(), keys.size());
}

} // namespace
