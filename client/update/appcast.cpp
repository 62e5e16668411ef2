/*
 * Turns an appcast XML document into items and picks the newest one that suits this system. parse
 * walks the document and hands each item inside an RSS feed to readItem, which fills the fields
 * from child elements and enclosure attributes. Versions and links stay text at that stage;
 * bestUpdate judges them later and notes an unusable item instead of failing the whole feed.
 * parseVersion is the common rule for what counts as a version, with null meaning none.
 */
#include "appcast.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

QVersionNumber Appcast::parseVersion(const QString &text)
{
    // Allows one to four numeric parts, and nine digits keep each within an int. "1.2.3" passes,
    // while "v1.2" and "1.2-beta" give null; fromString alone would read the latter as 1.2.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return {};
    return QVersionNumber::fromString(trimmed);
}

QVersionNumber AppcastItem::version() const { return Appcast::parseVersion(versionString); }

QString AppcastItem::releasePage() const
{
    // The order is the preference: the item's link, then its notes, then the download address.
    // Blank entries are passed over.
    for (const QString &candidate : {link, releaseNotesLink, fileUrl}) {
        if (!candidate.trimmed().isEmpty())
            return candidate.trimmed();
    }
    return {};
}

namespace {

// The Sparkle fields come with the "sparkle" prefix; the item's own RSS fields without one.
void readItem(QXmlStreamReader &xml, AppcastItem &item)
{
    // Each branch must consume its element up to the end tag. Otherwise the next
    // readNextStartElement would stop at that inner end tag and the rest of the item would be
    // lost.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        const QStringView prefix = xml.prefix();
        if (name == u"enclosure") {
            const QXmlStreamAttributes attrs = xml.attributes();
            for (const QXmlStreamAttribute &attr : attrs) {
                const QStringView key = attr.name();
                // The version attributes only fill empty fields, while the elements of the same
                // name overwrite. A non-empty element therefore wins whether it comes before or
                // after the enclosure.
                if (key == u"url")
                    item.fileUrl = attr.value().toString();
                else if (key == u"version" && item.versionString.isEmpty())
                    item.versionString = attr.value().toString();
                else if (key == u"shortVersionString" && item.displayVersion.isEmpty())
                    item.displayVersion = attr.value().toString();
                else if (key == u"os")
                    item.osString = attr.value().toString();
            }
            xml.skipCurrentElement();
        } else if (name == u"criticalUpdate") {
            item.criticalUpdate = true;
            xml.skipCurrentElement();
        } else if (name == u"tags") {
            while (xml.readNextStartElement()) {
                item.tags << xml.name().toString();
                if (xml.name() == u"criticalUpdate")
                    item.criticalUpdate = true;
                xml.skipCurrentElement();
            }
        } else {
            // Child elements are included because the default treats them as an error, so inline
            // markup in the notes would fail the feed.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            // Requiring no prefix keeps an element such as atom:link from replacing the item's own
            // link.
            if (name == u"title" && prefix.isEmpty())
                item.title = text;
            else if (name == u"description" && prefix.isEmpty())
                item.description = text;
            else if (name == u"link" && prefix.isEmpty())
                item.link = text;
            else if (name == u"version")
                item.versionString = text;
            else if (name == u"shortVersionString")
                item.displayVersion = text;
            else if (name == u"minimumSystemVersion")
                item.minimumSystemVersion = text;
            else if (name == u"maximumSystemVersion")
                item.maximumSystemVersion = text;
            else if (name == u"minimumAutoupdateVersion")
                item.minimumUpdateVersion = text;
            else if (name == u"releaseNotesLink")
                item.releaseNotesLink = text;
        }
    }
}

} // namespace

Appcast::ParseResult Appcast::parse(const QByteArray &document)
{
    ParseResult result;
    QXmlStreamReader xml(document);
    bool sawRss = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"rss")
            sawRss = true;
        else if (xml.name() == u"item" && sawRss) {
            AppcastItem item;
            // Leaves the reader at the item's end tag, so the loop continues with what follows it.
            readItem(xml, item);
            result.items << item;
        }
    }
    if (xml.hasError())
        result.error = QStringLiteral("not well-formed XML (line %1): %2").arg(xml.lineNumber()).arg(xml.errorString());
    else if (!sawRss)
        result.error = QStringLiteral("not an RSS document");
    // Items read before an error are dropped too, so a feed cut off halfway offers nothing.
    if (!result.error.isEmpty())
        result.items.clear();
    return result;
}

std::optional<AppcastItem> Appcast::bestUpdate(const QList<AppcastItem> &items, const QVersionNumber &current,
                                               const QString &osName, const QVersionNumber &osVersion,
                                               const QString &ignoredVersion, QStringList *skipped)
{
    // Used for malformed items only; those for another system, or not newer, are passed over
    // silently. The caller may pass null for the list.
    const auto skip = [&](const AppcastItem &item, const QString &why) {
        if (skipped)
            *skipped << QStringLiteral("item \"%1\": %2").arg(item.title, why);
    };
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        // An item that names no system applies to all of them.
        if (!item.osString.isEmpty() && item.osString.compare(osName, Qt::CaseInsensitive) != 0)
            continue;
        const QVersionNumber version = item.version();
        if (version.isNull()) {
            skip(item, QStringLiteral("version \"%1\" is not a version").arg(item.versionString));
            continue;
        }
        // Strict mode rejects a malformed address that the default mode would try to correct.
        const QUrl page(item.releasePage(), QUrl::StrictMode);
        if (!page.isValid() || page.scheme() != u"https" || page.host().isEmpty()) {
            skip(item, QStringLiteral("release link is not https"));
            continue;
        }
        // A missing or unreadable limit parses to null and doesn't restrict. Parts compare as
        // numbers: system 6.8.0 is below a minimum of 6.10, so that item is passed over.
        if (!osVersion.isNull()) {
            const QVersionNumber minimum = parseVersion(item.minimumSystemVersion);
            const QVersionNumber maximum = parseVersion(item.maximumSystemVersion);
            if ((!minimum.isNull() && osVersion < minimum) || (!maximum.isNull() && osVersion > maximum))
                continue;
        }
        // Ignoring covers one version only: with 1.2.0 installed and 1.3.0 ignored, 1.4.0 is still
        // offered.
        if (version <= current || (!ignoredVersion.isEmpty() && parseVersion(ignoredVersion) == version))
            continue;
        // The strict comparison keeps the first of several items with the same version; otherwise
        // the feed's order doesn't matter.
        if (!best || version > best->version())
            best = item;
    }
    return best;
}
