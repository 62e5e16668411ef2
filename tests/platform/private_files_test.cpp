/*
 * Checks that settings and data are open to their owner alone, by reading the mode bits back from
 * the file system: 0700 for folders and 0600 for files. Opening a SettingsPreferences creates or
 * tightens its own file and folder. PrivateFiles::securePrivateFolders does the same for the
 * application's standard config and data folders.
 */
#include "platform/preferences.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    // A failed stat gives all the mode bits, which match no expected value, so a missing path
    // fails the test.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    // The mask removes the file type and keeps the permission bits along with the set-id and
    // sticky ones.
    return st.st_mode & 07777;
}

} // namespace

// A new preferences file and its folders are the user's only, and stay so across writes
// (the settings file is replaced on each write).
TEST(PrivateFiles, NewPreferencesFileAndFoldersArePrivate)
{
    QTemporaryDir dir;
    // Neither folder level exists yet, so the store has to make both, and both must come out
    // private.
    const QString folder = dir.filePath("config/Vesk");
    const QString file = folder + "/preferences.ini";
    {
        SettingsPreferences prefs(file);
        prefs.setString("proxy.username", "alice");
        prefs.setInt("api.id", 12345);
    }
    EXPECT_EQ(modeOf(dir.filePath("config")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    SettingsPreferences reopened(file);
    EXPECT_EQ(reopened.getString("proxy.username"), QString("alice"));
}

// Files and folders of an older version, readable by everyone, are tightened at start and
// keep what they hold.
TEST(PrivateFiles, ExistingOpenFilesAreTightened)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Vesk");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/preferences.ini";
    {
        SettingsPreferences prefs(file);
        prefs.setString("kept", "yes");
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);

    // Opening the store is enough to tighten the modes; nothing is written before they are
    // checked.
    SettingsPreferences prefs(file);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(prefs.getString("kept"), QString("yes"));
}

TEST(PrivateFiles, StartUpMakesConfigAndDataFoldersPrivate)
{
    QTemporaryDir home;
    // The environment belongs to the whole process, so the old values are kept and put back for
    // the tests that follow.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The data folder exists beforehand with a loose mode while the config folder does not, so one
    // call has to tighten the first and create the second.
    ASSERT_TRUE(QDir().mkpath(data));
    ::chmod(QFile::encodeName(data).constData(), 0755);

    PrivateFiles::securePrivateFolders();
    EXPECT_EQ(modeOf(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)), 0700u);
    EXPECT_EQ(modeOf(data), 0700u);
    // A variable that was unset comes back empty, which the XDG rules treat as unset.
    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("XDG_DATA_HOME", savedData);
}

TEST(PrivateFiles, PathsThatAreNotFoldersOrFilesFail)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("plain");
    // A plain file is made first, so that asking for a folder in its place, or below it, must
    // fail. The same goes for a file where a folder stands and for an empty path.
    ASSERT_TRUE(PrivateFiles::ensureFile(file));
    EXPECT_FALSE(PrivateFiles::ensureFolder(file));
    EXPECT_FALSE(PrivateFiles::ensureFolder(file + "/below"));
    EXPECT_FALSE(PrivateFiles::ensureFile(dir.path()));
    EXPECT_FALSE(PrivateFiles::ensureFolder(QString()));
}
