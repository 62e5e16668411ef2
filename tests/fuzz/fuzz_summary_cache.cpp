// The summary cache as a file and as an older build's preference: the first byte picks which.
// Loading never fails outright; every loaded entry can be looked up; a new entry leaves at most
// the limit, and the cache leaves the preferences.
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "summary/summary_controller.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_summary_cache";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString file = dir.filePath(QStringLiteral("summary-cache.json"));
    QFile::remove(file);
    auto prefs = std::make_shared<MemoryPreferences>();
    if (data[0] & 1) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return 0;
    } else {
        prefs->setString(QString::fromLatin1(data[0] & 2 ? "summary.cache" : "summary.cache.v2"),
                         QString::fromUtf8(text));
    }
    SummaryController controller(prefs, std::make_shared<MemorySecretStore>(), {"https://ai.example/v1", "key"}, file);
    if (!prefs->keys().filter(QStringLiteral("cache")).isEmpty())
        __builtin_trap();
    for (const QString &key : controller.cacheKeys()) {
        const QStringList parts = key.split(u':');
        if (parts.size() == 3)
            controller.cachedSummary(parts[0].toLongLong(), parts[1].toLongLong(), SummaryTimeRange::hours24);
    }
    controller.putCache(1, 2, SummaryTimeRange::days7,
                        SummaryResult(QStringLiteral("t"), {QStringLiteral("b")}, {}, {}));
    if (controller.cacheKeys().size() > SummaryController::kCacheLimit)
        __builtin_trap();
    return 0;
}
