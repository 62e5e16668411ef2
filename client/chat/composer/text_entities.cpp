/*
 * Builds and checks textEntity arrays for a text, with offsets in UTF-16 units. The functions that
 * find mentions or merge arrays first turn the existing entities into a list of taken ranges, then
 * accept only ranges that are free and add each accepted one to the list. Earlier entities thus
 * win over later ones. The mention functions return just the new entities, and nothing is kept
 * between calls.
 */
#include "text_entities.h"

#include "tdlib/json_helpers.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace TextEntities {

namespace {

// Half-open: end is the first unit after the range, so [0, 3) and [3, 5) touch without
// overlapping.
struct Range {
    qint64 start = 0;
    qint64 end = 0;
    bool overlaps(const Range &other) const { return start < other.end && other.start < end; }
};

// A missing offset or length counts as 0, so an entity without both gives an empty range at 0.
Range rangeOf(const QJsonObject &entity)
{
    const qint64 offset = TdJson::integer(entity, "offset"_L1).value_or(0);
    const qint64 length = TdJson::integer(entity, "length"_L1).value_or(0);
    return {offset, offset + length};
}

QList<Range> rangesOf(const QJsonArray &entities)
{
    QList<Range> out;
    for (const QJsonValue &v : entities)
        out.append(rangeOf(v.toObject()));
    return out;
}

bool free(const QList<Range> &taken, const Range &range)
{
    return std::none_of(taken.cbegin(), taken.cend(), [&](const Range &r) { return r.overlaps(range); });
}

QJsonObject entity(qint64 offset, qint64 length, QJsonObject type)
{
    return {{u"@type"_s, u"textEntity"_s}, {u"offset"_s, offset}, {u"length"_s, length}, {u"type"_s, type}};
}

} // namespace

// Keeps the order of the entities and does not look for overlaps; unusable ones are dropped and
// overlong ones cut.
QJsonArray sanitizedEntities(const QString &text, const QJsonArray &entities)
{
    QJsonArray out;
    const qint64 size = text.size();
    for (const QJsonValue &v : entities) {
        QJsonObject e = v.toObject();
        const std::optional<qint64> offset = TdJson::integer(e, "offset"_L1);
        const std::optional<qint64> length = TdJson::integer(e, "length"_L1);
        const QJsonObject type = e.value("type"_L1).toObject();
        if (!offset || !length || *offset < 0 || *offset >= size || *length < 1 || type.isEmpty())
            continue;
        // Cuts the length at the end of the text: with size 10, offset 8 and length 5, end is 8 +
        // min(5, 2) = 10 and the stored length 2. Taking the minimum first also avoids overflow
        // for a huge length.
        const qint64 end = *offset + std::min(*length, size - *offset);
        // A custom emoji id may pass 2^53: only its decimal text is exact.
        if (type.value("@type"_L1).toString() == u"textEntityTypeCustomEmoji") {
            const QJsonValue id = type.value("custom_emoji_id"_L1);
            // toULongLong() gives 0 for text that is not a number, so this drops malformed ids as
            // well as a zero id.
            if (!id.isString() || id.toString().toULongLong() == 0)
                continue;
        }
        e.insert(u"@type"_s, u"textEntity"_s);
        e.insert(u"offset"_s, *offset);
        e.insert(u"length"_s, end - *offset);
        out.append(e);
    }
    return out;
}

QJsonObject formattedText(const QString &text, const QJsonArray &entities)
{
    QJsonObject out{{u"@type"_s, u"formattedText"_s}, {u"text"_s, text}};
    if (!entities.isEmpty())
        out.insert(u"entities"_s, entities);
    return out;
}

// Gives each mention at most one entity, at the first free occurrence of its text. For "@Ann @Ann"
// and two mentions of "@Ann", the first takes [0, 4); the second finds that taken, searches on
// from 4 and takes [5, 9).
QJsonArray mentionEntities(const QString &text, const QJsonArray &entities, const QList<DraftMention> &mentions)
{
    QList<Range> taken = rangesOf(entities);
    QJsonArray out;
    for (const DraftMention &mention : mentions) {
        // An empty text would match at every position without moving the search forward.
        if (mention.text.isEmpty())
            continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(mention.text, from);
            if (at < 0)
                break;
            const Range range{at, at + mention.text.size()};
            if (free(taken, range)) {
                out.append(entity(at, mention.text.size(),
                                  {{u"@type"_s, u"textEntityTypeMentionName"_s}, {u"user_id"_s, mention.userId}}));
                taken.append(range);
                break;
            }
            from = range.end;
        }
    }
    return out;
}

QJsonArray missingUsernameMentions(const QString &text, const QJsonArray &entities)
{
    // The lookbehind rejects an "@" that follows a word character or another "@", so "bob@host"
    // gives no mention. With Unicode properties on, letters outside ASCII count as word characters
    // there too.
    static const QRegularExpression pattern(u"(?<![\\w@])@[A-Za-z0-9_]{4,32}"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    QList<Range> taken = rangesOf(entities);
    QJsonArray out;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const Range range{m.capturedStart(), m.capturedEnd()};
        if (!free(taken, range))
            continue;
        out.append(entity(range.start, range.end - range.start, {{u"@type"_s, u"textEntityTypeMention"_s}}));
        taken.append(range);
    }
    return out;
}

// Entities in base always stay; with [0, 4) in base, an extra [2, 6) is dropped while [4, 6) is
// added. Among the extras the earlier one wins.
QJsonArray mergeFree(QJsonArray base, const QJsonArray &extra)
{
    QList<Range> taken = rangesOf(base);
    for (const QJsonValue &v : extra) {
        const Range range = rangeOf(v.toObject());
        // Empty ranges are refused as well, since an entity must cover at least one unit.
        if (range.end <= range.start || !free(taken, range))
            continue;
        base.append(v);
        taken.append(range);
    }
    return base;
}

} // namespace TextEntities
