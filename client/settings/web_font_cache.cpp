/*
 * Turns the files of a font folder into a sorted list of families, and deletes the files of a
 * listed family. A file name is split into stem and digest, the stem gives a display name, and the
 * normalized display name is the key that joins files and finds catalogue families. Listing and
 * catalogue lookup share these steps and keep no state between calls, so each call reads the
 * folder anew. Deletion relies on the file names an entry gathered, and tests each one on disk
 * again.
 */
#include "web_font_cache.h"

#include "theme/app_font_choice.h"
#include "theme/system_font_catalog.h"
#include "theme/theme_controller.h"
#include "theme/web_font_catalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace WebFontCache {

namespace {

// The greedy first group runs up to the last underscore before the digest: "Open_Sans_700_" plus
// the digest gives the stem "Open_Sans_700". From 16 hex digits on a name is listed, but
// isWrittenByApp can only match the 64 digits of a SHA-256.
const QRegularExpression &cachePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(.+)_([a-fA-F0-9]{16,128})\\.ttf$"));
    return pattern;
}

// The plain files of the folder (no links, no folders), not recursively.
QFileInfoList plainFiles(const QString &directory)
{
    return QDir(directory).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

std::optional<Entry> readFile(const QFileInfo &info, const QStringList &activeNormalized)
{
    const QString stem = stemOf(info.fileName());
    if (stem.isEmpty())
        return std::nullopt;
    Entry entry;
    entry.files = {info.fileName()};
    entry.name = displayName(stem);
    entry.bytes = info.size();
    entry.modified = info.lastModified();
    const QString key = normalize(stem);
    // The key still holds the variant, so containment is tested instead of equality: "opensans700"
    // contains "opensans". An empty family is skipped because every string contains it, which
    // would mark each file as in use.
    entry.active = std::any_of(activeNormalized.cbegin(), activeNormalized.cend(), [&](const QString &family) {
        return !family.isEmpty() && (key.contains(family) || family.contains(key));
    });
    return entry;
}

// True when the file's content has the digest its name carries.
bool isWrittenByApp(const QString &path)
{
    const QRegularExpressionMatch match = cachePattern().match(QFileInfo(path).fileName());
    if (!match.hasMatch())
        return false;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A file that can't be opened or read to its end counts as not written by the app, and so is
    // kept.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return false;
    // toHex gives lower case, while the name may carry upper-case digits.
    return QString::fromLatin1(hash.result().toHex()) == match.captured(2).toLower();
}

} // namespace

Entry Entry::merged(const Entry &other) const
{
    // The name stays that of the first file. One variant in use makes the whole family in use,
    // which keeps all its files from being cleaned.
    Entry out = *this;
    out.files += other.files;
    out.bytes += other.bytes;
    out.modified = std::max(modified, other.modified);
    out.active = active || other.active;
    return out;
}

QString Entry::modifiedLabel() const { return modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

qint64 Snapshot::totalBytes() const
{
    qint64 sum = 0;
    for (const Entry &e : entries)
        sum += e.bytes;
    return sum;
}

int Snapshot::activeCount() const
{
    return static_cast<int>(std::count_if(entries.cbegin(), entries.cend(), [](const Entry &e) { return e.active; }));
}

QString stemOf(const QString &fileName)
{
    const QRegularExpressionMatch match = cachePattern().match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString normalize(const QString &text)
{
    QString out;
    for (const QChar c : text.toLower()) {
        // "PT Sans_700" becomes "ptsans700". A name wholly in another script becomes empty, which
        // is why callers test for empty keys before matching by containment.
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
    }
    return out;
}

QString displayName(const QString &stem)
{
    static const QRegularExpression plain(QStringLiteral("_(regular|italic)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression weight(QStringLiteral("_[1-9]00(italic)?$"));
    QString name = stem;
    // The style goes before the weight, so "Open_Sans_700_italic" loses "_italic", then "_700",
    // and ends as "Open Sans". "Open_Sans_700italic" loses its ending in the second step alone.
    name.remove(plain);
    name.remove(weight);
    name = name.replace(u'_', u' ').trimmed();
    // A stem that is nothing but a variant, such as "_700", would leave no name, so it is shown as
    // it is.
    return name.isEmpty() ? stem : name;
}

QString formatBytes(qint64 bytes)
{
    static const char *units[] = {"B", "KB", "MB", "GB"};
    double value = double(bytes);
    int unit = 0;
    // Steps of 1024, ending at the last unit of the table: 12900000 bytes is divided twice and
    // shows as "12.3 MB", while 2 TB shows as "2048.0 GB".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    if (unit == 0)
        return QString::number(bytes) + QStringLiteral(" B");
    return QString::number(value, 'f', value >= 10 ? 1 : 2) + u' ' + QLatin1StringView(units[unit]);
}

QSet<QString> activeFamilies(const ThemeController &theme, const QSet<QString> &catalog)
{
    QSet<QString> out;
    const auto consider = [&](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return;
        // An entry that doesn't decode as a web family is tried as a plain family name. The
        // catalogue test then drops whatever is no web font, by exact spelling.
        const QString family = decodeGoogleFontFamily(trimmed).value_or(trimmed);
        if (catalog.contains(family))
            out.insert(family);
    };
    for (const QString &entry : theme.fontFallbackChain())
        consider(entry);
    if (const auto web = AppMonospaceFontChoice::webFamily(theme.monospaceFontChoice()))
        consider(*web);
    if (theme.monospaceFontChoice() == AppMonospaceFontChoice::Custom)
        consider(theme.customMonospaceFontFamily());
    return out;
}

Snapshot load(const QString &directory, const QSet<QString> &activeFamilies)
{
    Snapshot snapshot;
    if (!QDir(directory).exists())
        return snapshot;
    QStringList active;
    for (const QString &family : activeFamilies)
        active << normalize(family);
    QHash<QString, qsizetype> index;
    for (const QFileInfo &info : plainFiles(directory)) {
        const std::optional<Entry> entry = readFile(info, active);
        if (!entry)
            continue;
        // Keyed by the display name without its variant, so the regular and the 700 file of one
        // family end up in one entry.
        const QString key = normalize(entry->name);
        const auto it = index.constFind(key);
        if (it == index.cend()) {
            // Positions stay valid because entries are only appended during the loop; sorting has
            // to wait until it is over.
            index.insert(key, snapshot.entries.size());
            snapshot.entries << *entry;
        } else {
            snapshot.entries[*it] = snapshot.entries[*it].merged(*entry);
        }
    }
    std::stable_sort(snapshot.entries.begin(), snapshot.entries.end(), [](const Entry &a, const Entry &b) {
        if (a.active != b.active)
            return a.active;
        return a.name.toLower() < b.name.toLower();
    });
    return snapshot;
}

QSet<QString> cachedFamilies(const QString &directory, const QStringList &catalog)
{
    QSet<QString> out;
    if (!QDir(directory).exists())
        return out;
    QList<std::pair<QString, QString>> map;
    QHash<QString, QString> exact;
    for (const QString &family : catalog) {
        const QString key = normalize(family);
        // When two families normalize to the same key, the first in the catalogue wins. The list
        // beside the hash keeps the catalogue's order for the looser search below.
        if (!exact.contains(key)) {
            exact.insert(key, family);
            map.append({key, family});
        }
    }
    for (const QFileInfo &info : plainFiles(directory)) {
        const QString stem = stemOf(info.fileName());
        if (stem.isEmpty())
            continue;
        const QString key = normalize(displayName(stem));
        // The exact key goes first, since containment alone could credit "robotomono" to "Roboto"
        // if that came earlier in the catalogue.
        if (const auto it = exact.constFind(key); it != exact.cend()) {
            out.insert(*it);
            continue;
        }
        for (const auto &[name, family] : map) {
            if (!name.isEmpty() && (key.contains(name) || name.contains(key))) {
                out.insert(family);
                break;
            }
        }
    }
    return out;
}

// An entry may be older than the folder's present state, so each file is examined at the moment of
// removal. isFile also holds for a link to a file, hence the separate link test. The digest comes
// last because it reads the whole file.
void deleteFiles(const QString &directory, const Entry &entry)
{
    const QDir dir(directory);
    for (const QString &name : entry.files) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        // Only a plain file right in the folder that the app wrote.
        if (name.contains(u'/') || !info.isFile() || info.isSymLink() || !isWrittenByApp(path))
            continue;
        QFile::remove(path);
    }
}

QCoro::Task<FontListSources> loadFontListSources()
{
    FontListSources sources;
    sources.installed = co_await SystemFontCatalog::loadFonts();
    sources.catalog = co_await WebFontCatalog::shared().families();
    // Needs the catalogue from the step before, as the folder's files are matched against its
    // families.
    sources.downloaded = cachedFamilies(WebFontCatalog::shared().options().directory, sources.catalog);
    co_return sources;
}

} // namespace WebFontCache
