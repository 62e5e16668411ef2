/*
 * Gives memory back to the system by dropping file-backed pages, which the kernel reads from the
 * file again at the next access. The parsers turn the text of /proc/self/maps or smaps into
 * address ranges, filtered by file name prefix, and madvise is then applied to each range.
 * dropCode takes executable mappings, while dropCleanPages takes read-only ones that smaps shows
 * to have no anonymous pages. The byte counts returned are the lengths of the mappings, not the
 * memory actually freed.
 */
#include "memory_trim.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <malloc.h>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMemoryTrim, "vesk.platform.memory", QtWarningMsg)

namespace MemoryTrim {

// With the prefix "libLLVM", the line "1000-3000 r-xp 0 08:01 42 /usr/lib/libLLVM.so" gives the
// range 0x1000 to 0x3000. The prefix is compared with the file name, not with the whole path.
QList<Mapping> codeMappingsOf(const QByteArray &maps, const QList<QByteArray> &prefixes)
{
    QList<Mapping> found;
    for (const QByteArray &line : maps.split('\n')) {
        // "start-end perms offset dev inode path"
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Anonymous mappings have no sixth field, and special ones such as [vdso] do not start
        // with a slash.
        if (fields.size() < 6 || fields[1] != "r-xp" || !fields[5].startsWith('/'))
            continue;
        // A path with spaces was split into several fields, so they are joined again.
        const QByteArray path = fields.mid(5).join(' ');
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        bool named = false;
        for (const QByteArray &prefix : prefixes)
            named = named || name.startsWith(prefix);
        if (!named)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool okStart = false;
        bool okEnd = false;
        // value() gives an empty array for a missing part, which fails to parse, so a malformed
        // range is skipped.
        const quintptr start = range.value(0).toULongLong(&okStart, 16);
        const quintptr end = range.value(1).toULongLong(&okEnd, 16);
        if (okStart && okEnd && end > start)
            found.append({start, end});
    }
    return found;
}

namespace {

struct MapsLine {
    Mapping range;
    QByteArray perms;
    QByteArray path;
};

// "start-end perms offset dev inode path"; nothing for any other line.
std::optional<MapsLine> parseMapsLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    // In smaps this sorts out the attribute lines: "Anonymous: 0 kB" has too few fields, and a
    // long "VmFlags:" line is caught by its colon.
    if (fields.size() < 5 || fields[0].endsWith(':'))
        return std::nullopt;
    const QList<QByteArray> range = fields[0].split('-');
    if (range.size() != 2)
        return std::nullopt;
    bool okStart = false;
    bool okEnd = false;
    const quintptr start = range[0].toULongLong(&okStart, 16);
    const quintptr end = range[1].toULongLong(&okEnd, 16);
    if (!okStart || !okEnd || end <= start || fields[1].size() != 4)
        return std::nullopt;
    return MapsLine{{start, end}, fields[1], fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray()};
}

bool namedBy(const QByteArray &path, const QList<QByteArray> &prefixes)
{
    if (!path.startsWith('/'))
        return false;
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    for (const QByteArray &prefix : prefixes) {
        // An empty prefix would match every name.
        if (!prefix.isEmpty() && name.startsWith(prefix))
            return true;
    }
    return false;
}

bool dropRange(const Mapping &mapping)
{
    const long page = sysconf(_SC_PAGESIZE);
    // madvise accepts only a start address on a page boundary.
    if (page <= 0 || mapping.start % quintptr(page) != 0)
        return false;
    if (madvise(reinterpret_cast<void *>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0)
        return true;
    qCWarning(lcMemoryTrim) << "pages not dropped:" << errno;
    return false;
}

} // namespace

// Walks smaps, where each mapping is a header line followed by its attributes. candidate holds a
// suitable header's range until its "Anonymous:" line decides. Anonymous pages are private copies
// that differ from the file, and MADV_DONTNEED would lose their content.
QList<Mapping> cleanMappingsOf(const QByteArray &smaps, const QList<QByteArray> &prefixes)
{
    QList<Mapping> found;
    std::optional<Mapping> candidate;
    for (const QByteArray &line : smaps.split('\n')) {
        if (const std::optional<MapsLine> entry = parseMapsLine(line)) {
            const bool readOnly = entry->perms == "r-xp" || entry->perms == "r--p" || entry->perms == "r--s";
            // A new header ends the previous mapping, so one without an "Anonymous:" line is not
            // taken.
            candidate.reset();
            if (readOnly && namedBy(entry->path, prefixes))
                candidate = entry->range;
            continue;
        }
        if (candidate && line.startsWith("Anonymous:")) {
            bool ok = false;
            // mid(10) skips "Anonymous:", leaving for example "0 kB", whose first word is the
            // size. ok is needed because a failed parse also returns 0.
            if (line.mid(10).simplified().split(' ').value(0).toLongLong(&ok) == 0 && ok)
                found.append(*candidate);
            candidate.reset();
        }
    }
    return found;
}

QList<QByteArray> mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const std::optional<MapsLine> entry = parseMapsLine(line);
        if (!entry || !entry->path.startsWith('/'))
            continue;
        const QByteArray name = entry->path.mid(entry->path.lastIndexOf('/') + 1);
        // A library usually has several mappings, so its name is added just once.
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

qint64 dropCleanPages(const QList<QByteArray> &prefixes)
{
    // Without prefixes no mapping can match, so the costly read of smaps is spared.
    if (prefixes.isEmpty())
        return 0;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    qint64 dropped = 0;
    for (const Mapping &mapping : cleanMappingsOf(smaps.readAll(), prefixes)) {
        if (dropRange(mapping))
            dropped += qint64(mapping.end - mapping.start);
    }
    return dropped;
}

QList<QByteArray> compilerLibraries() { return {QByteArrayLiteral("libLLVM")}; }

qint64 dropCode(const QList<QByteArray> &prefixes)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    qint64 dropped = 0;
    for (const Mapping &mapping : codeMappingsOf(maps.readAll(), prefixes)) {
        if (page <= 0 || mapping.start % quintptr(page) != 0)
            continue;
        const size_t length = mapping.end - mapping.start;
        // A failed range is logged and left out of the sum, and the rest are still tried.
        if (madvise(reinterpret_cast<void *>(mapping.start), length, MADV_DONTNEED) == 0)
            dropped += qint64(length);
        else
            qCWarning(lcMemoryTrim) << "code pages not dropped:" << errno;
    }
    return dropped;
}

qint64 trim()
{
    // Returns free heap memory to the system; the result below does not count it.
    malloc_trim(0);
    return dropCode(compilerLibraries());
}

} // namespace MemoryTrim
