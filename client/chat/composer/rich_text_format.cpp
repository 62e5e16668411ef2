/*
 * Turns typed light markdown into plain text with entity objects, and holds the whitespace test
 * that blank checks and trimming share. parseTelegramMarkdown() copies the source into the output
 * and, at a marker pair, adds only the inner text together with a textEntityObject(). Entity
 * offsets therefore count the output text, not the source.
 */
#include "rich_text_format.h"

#include <array>

QJsonObject FormattedTextPayload::toTdJson() const
{
    QJsonObject object{{QStringLiteral("@type"), QStringLiteral("formattedText")}, {QStringLiteral("text"), text}};
    if (!entities.isEmpty())
        object.insert(QStringLiteral("entities"), entities);
    return object;
}

QJsonObject textEntityObject(int offset, int length, const QString &type)
{
    return {{QStringLiteral("@type"), QStringLiteral("textEntity")},
            {QStringLiteral("offset"), offset},
            {QStringLiteral("length"), length},
            {QStringLiteral("type"), QJsonObject{{QStringLiteral("@type"), type}}}};
}

bool isComposerWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680
        || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000
        || u == 0xFEFF;
}

// An empty text counts as blank.
bool isBlankText(QStringView text)
{
    for (QChar c : text) {
        if (!isComposerWhitespace(c))
            return false;
    }
    return true;
}

QString trimmedText(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isComposerWhitespace(text.at(start)))
        ++start;
    // For an all-blank text start has already reached end, so this loop does not run and the
    // result is empty.
    while (end > start && isComposerWhitespace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

namespace {

struct Marker {
    QStringView token;
    const char *entityType;
};

// The order is the priority at one position.
const std::array<Marker, 7> kMarkers{{
    {u"```", "textEntityTypePre"},
    {u"~~", "textEntityTypeStrikethrough"},
    {u"**", "textEntityTypeBold"},
    {u"__", "textEntityTypeUnderline"},
    {u"`", "textEntityTypeCode"},
    {u"*", "textEntityTypeItalic"},
    {u"_", "textEntityTypeItalic"},
}};

} // namespace

FormattedTextPayload parseTelegramMarkdown(const QString &source)
{
    FormattedTextPayload out;
    const QStringView src(source);
    const qsizetype n = src.size();
    qsizetype i = 0;
    while (i < n) {
        const Marker *marker = nullptr;
        // Longer tokens come before their own prefixes, so "**b**" is tried as bold before italic
        // can claim its first star.
        for (const Marker &m : kMarkers) {
            if (src.sliced(i).startsWith(m.token)) {
                marker = &m;
                break;
            }
        }
        if (!marker) {
            out.text.append(src.at(i++));
            continue;
        }
        const qsizetype length = marker->token.size();
        const qsizetype b = i + length;
        const qsizetype c = b <= n ? src.indexOf(marker->token, b) : -1;
        // For "a **b** c", i = 2, b = 4 and c = 5: the entity gets offset 2 and length 1, and i
        // moves on to 7.
        if (c > b && !isBlankText(src.sliced(b, c - b))) {
            const QStringView inner = src.sliced(b, c - b);
            out.entities.append(
                textEntityObject(int(out.text.size()), int(inner.size()), QString::fromLatin1(marker->entityType)));
            out.text.append(inner);
            i = c + length;
        } else {
            // Gives up one character, not the whole token, so a shorter marker can still match
            // next: "**a*" yields "*a" with the "a" in italics.
            out.text.append(src.at(i++));
        }
    }
    return out;
}
