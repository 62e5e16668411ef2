#include "memory_trim.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMemoryTrim, "vesk.platform.memory", QtWarningMsg)

namespace MemoryTrim {

QList<Mapping> codeMappingsOf(const QByteArray &maps, const QList<QByteArray> &prefixes)
{
    QList<Mapping> found;
    for (const QByteArray &line : maps.split('\n')) {
        // "start-end perms offset dev inode path"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "r-xp" || !fields[5].startsWith('/'))
            continue;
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
        const quintptr start = range.value(0).toULongLong(&okStart, 16);
        const quintptr end = range.value(1).toULongLong(&okEnd, 16);
        if (okStart && okEnd && end > start)
            found.append({start, end});
    }
    return found;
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
        if (madvise(reinterpret_cast<void *>(mapping.start), length, MADV_DONTNEED) == 0)
            dropped += qint64(length);
        else
            qCWarning(lcMemoryTrim) << "code pages not dropped:" << errno;
    }
    return dropped;
}

qint64 trim()
{
    malloc_trim(0);
    return dropCode(compilerLibraries());
}

} // namespace MemoryTrim
