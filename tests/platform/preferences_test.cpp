/*
 * Checks that the store in memory and the store on a settings file both give a value back only
 * under the type it was written with. One helper fills a store and another checks it, so both
 * kinds are held to the same rules. The file store is also tested for reopening, for a lock left
 * by a process that has ended, and for values that it did not write itself.
 */
#include "platform/preferences.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void fill(Preferences &p)
{
    p.setBool("b", true);
    // This is 2^53 + 1, which a double cannot hold: a store that went through one would give back
    // 9007199254740992.
    p.setInt("i", 9007199254740993LL);
    p.setDouble("d", 2.5);
    // Text that looks like a number must stay text, so getInt has to give nothing for it.
    p.setString("s", "5");
    // The comma and the empty last item would be lost or misread if the list were simply joined
    // with commas.
    p.setStringList("l", {"0", "a,b", ""});
}

void expectTyped(const Preferences &p)
{
    EXPECT_EQ(p.getBool("b"), true);
    EXPECT_EQ(p.getInt("i"), 9007199254740993LL);
    EXPECT_EQ(p.getDouble("d"), 2.5);
    EXPECT_EQ(p.getString("s"), QString("5"));
    EXPECT_EQ(p.getStringList("l"), (QStringList{"0", "a,b", ""}));
    // A value read with another type gives nothing, as does a missing key.
    EXPECT_FALSE(p.getInt("s"));
    EXPECT_FALSE(p.getString("i"));
    EXPECT_FALSE(p.getBool("i"));
    EXPECT_FALSE(p.getStringList("s"));
    EXPECT_FALSE(p.getDouble("i"));
    EXPECT_FALSE(p.getBool("missing"));
    EXPECT_TRUE(p.containsKey("s"));
    EXPECT_FALSE(p.containsKey("missing"));
}

} // namespace

TEST(Preferences, MemoryStoreKeepsTypes)
{
    MemoryPreferences p;
    fill(p);
    expectTyped(p);
    p.remove("s");
    EXPECT_FALSE(p.containsKey("s"));
}

TEST(Preferences, SettingsFileKeepsTypesAcrossReopen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        SettingsPreferences p(path);
        fill(p);
    }
    SettingsPreferences reopened(path);
    expectTyped(reopened);
    // Five values give five keys, so the types are not kept under extra keys of their own.
    EXPECT_EQ(reopened.keys().size(), 5);
}

TEST(Preferences, LockLeftByAKilledWriterIsRecovered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    const QString lockPath = path + ".lock";
    // A lock file as QSettings writes it, owned by a process that has ended.
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    // Once it has finished, the process is gone and its id names no live owner.
    ASSERT_TRUE(ended.waitForFinished());
    QByteArray contents;
    {
        QLockFile mine(lockPath);
        ASSERT_TRUE(mine.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
        mine.unlock();
    }
    // A QLockFile has the owner's process id on its first line. Only that line is replaced, so the
    // rest still describes a lock taken on this machine.
    contents = QByteArray::number(deadPid) + contents.mid(contents.indexOf('\n'));
    {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    {
        SettingsPreferences p(path);
        // The stale lock has to go when the store is opened, before anything is written.
        EXPECT_FALSE(QFile::exists(lockPath));
        p.setString("s", "x");
    }
    EXPECT_FALSE(QFile::exists(lockPath));
    EXPECT_EQ(SettingsPreferences(path).getString("s"), QString("x"));

    // A lock held by a live process stays.
    QLockFile held(lockPath);
    // Here the owner is the test process itself, which is alive, so opening a store must leave the
    // file in place.
    ASSERT_TRUE(held.tryLock(0));
    SettingsPreferences reopened(path);
    EXPECT_TRUE(QFile::exists(lockPath));
    EXPECT_TRUE(held.isLocked());
}

TEST(Preferences, SettingsFileIgnoresForeignValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first value has no type mark, the second is not a whole number after its mark, and
        // the third is a list of numbers instead of strings.
        f.write("[General]\nplain=hello\nbad=int:12x\nlist=\"list:[1,2]\"\n");
    }
    SettingsPreferences p(path);
    EXPECT_FALSE(p.getString("plain"));
    EXPECT_FALSE(p.getInt("bad"));
    EXPECT_FALSE(p.getStringList("list"));
    EXPECT_FALSE(p.containsKey("plain"));
}
