/*
 * Reads one font object of the manifest into an entry and refuses one that cannot be downloaded or
 * named as a file. fromJson picks an address, copies the texts and then checks key, extension and
 * digest, throwing FormatError at the first failure, which tryParse turns into nothing. Key and
 * extension together make the file name, so both must fit narrow patterns before an entry is
 * returned.
 */
#include "emoji_font_manifest_entry.h"

#include "emoji_font_choice.h"
#include "platform/app_errors.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The text member, trimmed; empty when absent or null; a failure for another type.
QString optionalText(const QJsonObject &json, const char *name)
{
    const QJsonValue value = json.value(QLatin1StringView(name));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw FormatError(QStringLiteral("emoji font member %1 is not a text").arg(QLatin1StringView(name)));
    return value.toString().trimmed();
}

void requireTypeWhenPresent(const QJsonObject &json, const char *name, QJsonValue::Type type)
{
    const QJsonValue value = json.value(QLatin1StringView(name));
    if (!value.isUndefined() && !value.isNull() && value.type() != type)
        throw FormatError(QStringLiteral("emoji font member %1 has the wrong type").arg(QLatin1StringView(name)));
}

// The prefixes are compared case-sensitively, and the loopback one includes the colon, so such an
// address has to write out its port.
bool usableAddress(const QString &address, bool allowLoopbackHttp)
{
    if (address.startsWith(QLatin1StringView("https://")))
        return true;
    return allowLoopbackHttp && address.startsWith(QLatin1StringView("http://127.0.0.1:"));
}

} // namespace

QString EmojiFontManifestEntry::runtimeFamily() const { return EmojiFontChoice::runtimeFamilyForKey(key); }

QString EmojiFontManifestEntry::extension() const
{
    // QUrl::path() leaves out query and fragment, so "/a/Noto.v2.ttf?x=1" gives "ttf". A name
    // ending in "." gives an empty extension, which isSafeExtension refuses.
    const QString path = QUrl(url).path();
    const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    if (dot < 0)
        return QStringLiteral("ttf");
    return segment.mid(dot + 1);
}

bool EmojiFontManifestEntry::isSafeKey(const QString &key)
{
    // One first character without "." plus up to 63 more makes the limit of 64; the lookahead
    // refuses a "." followed by another.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-](?:[A-Za-z0-9_-]|\\.(?!\\.)){0,63}")));
    // A final "." passes the lookahead, since nothing follows it, and needs its own test.
    return pattern.match(key).hasMatch() && !key.endsWith(u'.');
}

bool EmojiFontManifestEntry::isSafeExtension(const QString &extension)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,8}")));
    // "tmp" would name another font's partial download.
    return pattern.match(extension).hasMatch() && extension.compare(QLatin1StringView("tmp"), Qt::CaseInsensitive) != 0;
}

EmojiFontManifestEntry EmojiFontManifestEntry::fromJson(const QJsonObject &json, bool allowLoopbackHttp)
{
    const QJsonValue formats = json.value(QLatin1StringView("formats"));
    if (!formats.isUndefined() && !formats.isNull() && !formats.isObject())
        throw FormatError(QStringLiteral("emoji font formats is not an object"));
    const QJsonObject byFormat = formats.toObject();
    QString url;
    // The order is the preference. A format whose address is missing or unusable is passed over,
    // so a later one can still serve.
    for (const char *format : {"sbix", "glyf", "colrv0", "svginot"}) {
        const QJsonValue address = byFormat.value(QLatin1StringView(format));
        if (address.isString() && usableAddress(address.toString(), allowLoopbackHttp)) {
            url = address.toString();
            break;
        }
    }
    if (url.isEmpty())
        throw FormatError(QStringLiteral("emoji font has no supported format"));

    EmojiFontManifestEntry entry;
    entry.url = url;
    entry.key = optionalText(json, "key");
    entry.label = optionalText(json, "label");
    entry.license = optionalText(json, "license");
    entry.emojiVersion = optionalText(json, "emoji_version");
    // Read only for the type check: a member that is not a text makes the whole entry fail, though
    // its value is not kept.
    optionalText(json, "kind");
    optionalText(json, "updated");
    requireTypeWhenPresent(json, "coverage_pct", QJsonValue::Double);
    entry.sha256 = optionalText(json, "sha256").toLower();

    if (entry.key.isEmpty() || entry.label.isEmpty())
        throw FormatError(QStringLiteral("emoji font has no key or no label"));
    // The key and the extension name a file: nothing that could leave the font folder.
    if (!isSafeKey(entry.key))
        throw FormatError(QStringLiteral("emoji font key is not a plain file name"));
    if (!isSafeExtension(entry.extension()))
        throw FormatError(QStringLiteral("emoji font address has no plain file extension"));
    // The digest was lower-cased above, so one written in capitals passes too.
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!entry.sha256.isEmpty() && !hex.match(entry.sha256).hasMatch())
        throw FormatError(QStringLiteral("emoji font sha256 is not a SHA-256 digest"));
    return entry;
}

std::optional<EmojiFontManifestEntry> EmojiFontManifestEntry::tryParse(const QJsonObject &json, bool allowLoopbackHttp)
{
    try {
        return fromJson(json, allowLoopbackHttp);
    } catch (const FormatError &) {
        return std::nullopt;
    }
}
