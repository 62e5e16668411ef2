/*
 * Logs named moments as milliseconds between the realtime clock and a fixed origin. The origin
 * comes from VESK_STARTUP_T0 or else from processStartNs, and is worked out once, on first use, so
 * that all marks share it. mark keeps the names already logged in a set that lives as long as the
 * process.
 */
#include "startup_marks.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <cstdlib>
#include <ctime>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcStartupMarks, "vesk.startup", QtInfoMsg)

namespace {

qint64 realtimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The process's own start, from /proc/self/stat (clock ticks after boot), on the realtime clock.
qint64 processStartNs()
{
    FILE *stat = std::fopen("/proc/self/stat", "r");
    // Without the file the origin is the moment of this call.
    if (!stat)
        return realtimeNs();
    char buffer[1024] = {};
    // One byte less than the buffer, so the text stays zero-terminated.
    const size_t read = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    // The command name may hold spaces; the fields after it start behind its ')'.
    const char *rest = nullptr;
    // Searched from the end, as the name itself may hold a ')': in "7 (a) b) S" the second one
    // closes it.
    for (size_t i = read; i > 0; --i) {
        if (buffer[i - 1] == ')') {
            rest = buffer + i;
            break;
        }
    }
    if (!rest)
        return realtimeNs();
    unsigned long long startTicks = 0;
    // Field 22 is the start time; after ')' come fields 3..: skip 19 of them.
    int field = 2;
    const char *p = rest;
    while (*p && field < 21) {
        if (*p == ' ')
            ++field;
        ++p;
    }
    startTicks = std::strtoull(p, nullptr, 10);
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const qint64 sinceBootNs = qint64(boot.tv_sec) * 1000000000 + boot.tv_nsec;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (startTicks == 0 || ticks <= 0)
        return realtimeNs();
    const qint64 startNs = qint64(startTicks) * (1000000000 / ticks);
    return realtimeNs() - (sinceBootNs - startNs);
}

qint64 originNs()
{
    static const qint64 origin = [] {
        bool ok = false;
        const qint64 given = qEnvironmentVariable("VESK_STARTUP_T0").toLongLong(&ok);
        // Unset, unreadable, zero or negative values fall back to processStartNs.
        return ok && given > 0 ? given : processStartNs();
    }();
    return origin;
}

} // namespace

namespace StartupMarks {

double elapsedMs() { return double(realtimeNs() - originNs()) / 1e6; }

void mark(const QByteArray &name)
{
    static QMutex mutex;
    static QSet<QByteArray> logged;
    {
        // Check and insert share one lock, so two threads with the same name log one line; the
        // lock ends before the logging.
        QMutexLocker lock(&mutex);
        if (logged.contains(name))
            return;
        logged.insert(name);
    }
    qCInfo(lcStartupMarks, "mark %s %.1f ms", name.constData(), elapsedMs());
}

} // namespace StartupMarks
