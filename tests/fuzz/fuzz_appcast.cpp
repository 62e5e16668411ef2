// The appcast feed and the choice of the release to offer. A feed that cannot be read has
// no items; the release chosen is newer than the running one, not the ignored one, offered
// over https and the newest of those; a version reads back as itself.
#include "update/appcast.h"

#include <QUrl>
#include <cstddef>
#include <cstdint>

namespace {

bool offered(const AppcastItem &item, const QVersionNumber &current, const QString &ignored)
{
    const QVersionNumber version = item.version();
    const QUrl page(item.releasePage(), QUrl::StrictMode);
    return !version.isNull() && version > current && version != Appcast::parseVersion(ignored) && page.isValid()
        && page.scheme() == u"https" && !page.host().isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const Appcast::ParseResult feed = Appcast::parse(bytes);
    if (!feed.error.isEmpty() && !feed.items.isEmpty())
        __builtin_trap();

    const QVersionNumber current(1, 2);
    const QString ignored = QStringLiteral("2.0");
    QStringList skipped;
    // No system version: the item's system bounds play no part, so every item below is
    // judged by the rules checked here alone.
    const std::optional<AppcastItem> best
        = Appcast::bestUpdate(feed.items, current, QStringLiteral("linux"), QVersionNumber(), ignored, &skipped);
    if (best && !offered(*best, current, ignored))
        __builtin_trap();
    for (const AppcastItem &item : feed.items) {
        const bool forThisSystem = item.osString.isEmpty() || item.osString.compare(u"linux", Qt::CaseInsensitive) == 0;
        if (forThisSystem && offered(item, current, ignored) && (!best || item.version() > best->version()))
            __builtin_trap();
    }
    if (skipped.size() > feed.items.size())
        __builtin_trap();

    // A version reads back as itself.
    for (const AppcastItem &item : feed.items) {
        const QVersionNumber version = item.version();
        if (!version.isNull() && Appcast::parseVersion(version.toString()) != version)
            __builtin_trap();
    }
    const QVersionNumber direct = Appcast::parseVersion(QString::fromUtf8(bytes));
    if (!direct.isNull() && (direct.segmentCount() > 4 || Appcast::parseVersion(direct.toString()) != direct))
        __builtin_trap();
    return 0;
}
