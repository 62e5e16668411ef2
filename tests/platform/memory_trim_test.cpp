/*
 * Checks how mappings are picked from the text of Linux's maps and smaps files, and how their
 * pages are dropped from this running process. The picking tests use made-up text, so each result
 * can be traced by its address. The dropping tests compare the resident size of the loaded Qt
 * Widgets library before and after, and then use a widget to show that the library still works.
 */
#include "platform/memory_trim.h"

#include <QFile>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The resident kilobytes of the code mappings of the libraries named by prefix.
qint64 residentCodeKb(const QByteArray &prefix)
{
    // Returns -1 when the file cannot be opened, which the callers' check for a value above 0
    // turns into a failed test.
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    // In smaps a mapping's header line is followed by its counters, so this remembers whether the
    // counters being read belong to a wanted mapping.
    bool inCode = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A header starts with an address range, which has a hyphen and no closing colon, while a
        // counter line starts with a name such as "Rss:". The path begins at the sixth field, and
        // the fields from there on are joined again because a path may contain spaces.
        if (fields.size() >= 6 && fields[0].contains('-') && !fields[0].endsWith(':'))
            inCode = fields[1] == "r-xp" && fields.mid(5).join(' ').contains("/" + prefix);
        else if (inCode && line.startsWith("Rss:"))
            total += fields.value(1).toLongLong();
    }
    return total;
}

} // namespace

TEST(MemoryTrim, FindsOnlyTheNamedLibrariesCode)
{
    const QByteArray maps = "7f00aa000000-7f00aa400000 r--p 00000000 fe:00 12 /usr/lib/libLLVM-15.so.1\n"
                            "7f00aa400000-7f00ab000000 r-xp 00400000 fe:00 12 /usr/lib/libLLVM-15.so.1\n"
                            "7f00ab000000-7f00ab100000 r--p 01000000 fe:00 12 /usr/lib/libLLVM-15.so.1\n"
                            "7f00ab100000-7f00ab110000 rw-p 01100000 fe:00 12 /usr/lib/libLLVM-15.so.1\n"
                            "7f00ac000000-7f00ac100000 r-xp 00000000 fe:00 13 /usr/lib/libQt6Core.so.6\n"
                            "7f00ad000000-7f00ad100000 r-xp 00000000 00:00 0 \n"
                            "7f00ae000000-7f00ae100000 r-xs 00000000 fe:00 14 /tmp/libLLVM shared\n"
                            "7f00af000000-7f00af100000 r-xp 00000000 fe:00 15 /opt/my libs/libLLVM-16.so\n"
                            "garbage line\n";
    // Two rows qualify, the second and the one under "my libs": both are r-xp and have a file name
    // that starts with the prefix. The other libLLVM rows are read-only, writable or shared, and
    // the row without a path and the garbage line match nothing.
    const QList<MemoryTrim::Mapping> found = MemoryTrim::codeMappingsOf(maps, {"libLLVM"});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].start, quintptr(0x7f00aa400000));
    EXPECT_EQ(found[0].end, quintptr(0x7f00ab000000));
    // A path with a space in a folder name.
    EXPECT_EQ(found[1].start, quintptr(0x7f00af000000));
    EXPECT_TRUE(MemoryTrim::codeMappingsOf(maps, {"libVesk"}).isEmpty());
}

// Dropped code pages come back from the file when the code runs again.
TEST(MemoryTrim, DroppedCodeStillRuns)
{
    // A library this program has loaded and is not running now.
    const qint64 resident = residentCodeKb("libQt6Widgets");
    // Had the library no resident code, the later check for a smaller size would prove nothing.
    ASSERT_GT(resident, 0);
    EXPECT_GT(MemoryTrim::dropCode({"libQt6Widgets"}), 0);
    // This is measured before a widget is made, because running the library's code brings pages
    // back into memory.
    EXPECT_LT(residentCodeKb("libQt6Widgets"), resident);
    QWidget widget;
    widget.setWindowTitle(QStringLiteral("still runs"));
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("still runs"));
    EXPECT_GT(residentCodeKb("libQt6Widgets"), 0) << "the code ran again from the file";
    EXPECT_GE(MemoryTrim::trim(), 0);
}

TEST(MemoryTrim, CleanMappingsAreTheNamedLibrariesUnwrittenReadOnlyOnes)
{
    // Each mapping's entry ends with its count of anonymous (written) pages.
    const QByteArray smaps = "7f00aa000000-7f00aa400000 r--p 00000000 fe:00 12 /usr/lib/libWeb.so.6\n"
                             "Rss:                1024 kB\n"
                             "Anonymous:             0 kB\n"
                             "7f00aa400000-7f00ab000000 r-xp 00400000 fe:00 12 /usr/lib/libWeb.so.6\n"
                             "Anonymous:             0 kB\n"
                             // Relocated tables made read-only after loading: written pages.
                             "7f00ab000000-7f00ab100000 r--p 01000000 fe:00 12 /usr/lib/libWeb.so.6\n"
                             "Anonymous:          5000 kB\n"
                             "7f00ab100000-7f00ab110000 rw-p 01100000 fe:00 12 /usr/lib/libWeb.so.6\n"
                             "Anonymous:             0 kB\n"
                             // A resource file, shared and read-only.
                             "7f00ac000000-7f00ac100000 r--s 00000000 fe:00 14 /usr/share/libWeb.pak\n"
                             "Anonymous:             0 kB\n"
                             "7f00ac100000-7f00ac200000 rw-s 00000000 fe:00 14 /usr/share/libWeb.index\n"
                             "Anonymous:             0 kB\n"
                             "7f00ad000000-7f00ad100000 r-xp 00000000 fe:00 13 /usr/lib/libQt6Core.so.6\n"
                             "Anonymous:             0 kB\n"
                             "7f00ae000000-7f00ae100000 r--p 00000000 00:00 0 \n"
                             "Anonymous:             0 kB\n"
                             // No count: not known to be clean.
                             "7f00af000000-7f00af100000 r--p 00000000 fe:00 15 /usr/lib/libWebExtra.so\n"
                             "7f00b0000000-7f00b0100000 r-xp 00000000 fe:00 16 /opt/my libs/libWebTool.so\n"
                             "VmFlags: rd ex mr mw me\n"
                             "Anonymous:             0 kB\n"
                             "garbage line\n";
    // The four are the first two libWeb.so.6 rows, the shared .pak file and libWebTool.so, whose
    // count comes after a VmFlags line. The row with 5000 kB of written pages and the two writable
    // rows are left out. So is libWebExtra.so, which has no count of its own and must not take the
    // one that follows the next header.
    const QList<MemoryTrim::Mapping> found = MemoryTrim::cleanMappingsOf(smaps, {"libWeb"});
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0].start, quintptr(0x7f00aa000000));
    EXPECT_EQ(found[0].end, quintptr(0x7f00aa400000));
    EXPECT_EQ(found[1].start, quintptr(0x7f00aa400000));
    EXPECT_EQ(found[2].start, quintptr(0x7f00ac000000));
    EXPECT_EQ(found[3].start, quintptr(0x7f00b0000000));
    EXPECT_TRUE(MemoryTrim::cleanMappingsOf(smaps, {"libVesk"}).isEmpty());
    // An empty prefix begins any name, so it must be refused or it would pick mappings of all
    // libraries.
    EXPECT_TRUE(MemoryTrim::cleanMappingsOf(smaps, {""}).isEmpty());
}

// Dropped read-only pages come back from the file, and the library's relocated tables (its
// classes' virtual tables) are left as they were: virtual calls still land.
TEST(MemoryTrim, DroppedCleanPagesStillHoldTheLibrary)
{
    // The check below finds the library by the start of its name, so mappedFiles() must give file
    // names without their folders.
    const QList<QByteArray> libraries = MemoryTrim::mappedFiles();
    ASSERT_TRUE(std::any_of(libraries.begin(), libraries.end(), [](const QByteArray &name) {
        return name.startsWith("libQt6Widgets.so");
    })) << libraries.join(' ').toStdString();
    const qint64 resident = residentCodeKb("libQt6Widgets");
    ASSERT_GT(resident, 0);
    EXPECT_GT(MemoryTrim::dropCleanPages({"libQt6Widgets"}), 0);
    EXPECT_LT(residentCodeKb("libQt6Widgets"), resident);
    // An empty list of names drops nothing; it does not mean all libraries.
    EXPECT_EQ(MemoryTrim::dropCleanPages({}), 0);
    QWidget widget;
    widget.setWindowTitle(QStringLiteral("still runs"));
    EXPECT_STREQ(widget.metaObject()->className(), "QWidget");
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("still runs"));
}
