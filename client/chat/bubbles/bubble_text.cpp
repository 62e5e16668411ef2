/*
 * Turns a message text and its entities into blocks, cuts the blocks into spans with a style and a
 * tap target, and writes the spans out as HTML or straight into a text document. richTextRuns
 * makes the blocks and calls entitySpans, which cuts at entity boundaries; text that no entity
 * gives a target goes on to linkSpans to find links. In HTML a tap target travels as an href from
 * encodeTap, which decodeTap reads back. Positions are UTF-16 units of the QString, and what is
 * revealed or expanded comes in through BubbleTextState.
 */
#include "bubble_text.h"

#include "platform/preferences.h"
#include "tdlib/entity_range.h"
#include "theme/app_text_style.h"
#include "theme/theme_controller.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

// A preference that is absent or empty leaves the struct's default host in place, so each host can
// be overridden without the other.
BubbleLinkHosts BubbleLinkHosts::fromPreferences()
{
    BubbleLinkHosts hosts;
    if (auto prefs = Preferences::shared()) {
        if (auto value = prefs->getString(QStringLiteral("publicLinkHost")); value && !value->isEmpty())
            hosts.shortHost = *value;
        if (auto value = prefs->getString(QStringLiteral("publicLinkLongHost")); value && !value->isEmpty())
            hosts.longHost = *value;
    }
    return hosts;
}

namespace BubbleText {

namespace {

const QString kCustomEmoji = QStringLiteral("textEntityTypeCustomEmoji");
const QString kSpoiler = QStringLiteral("textEntityTypeSpoiler");

// A position moved off the middle of a surrogate pair, then clamped into lo..hi.
qint64 clampPosition(const QString &text, qint64 position, qint64 lo, qint64 hi)
{
    position = std::clamp(position, lo, hi);
    // For a pair at units 4 and 5, position 5 moves forward to 6: a range ending there keeps the
    // whole character, and one starting there begins after it. If hi is 5 the position stays at 5,
    // as the bound comes first.
    if (position > 0 && position < text.size() && text[position - 1].isHighSurrogate()
        && text[position].isLowSurrogate())
        position = std::min(position + 1, hi);
    return position;
}

// An entity with its bounds clipped to the part being cut. The pointer refers into the caller's
// list, so that list must stay unchanged while this is used; the entity's own offset stays
// unclipped.
struct Ranged {
    const MessageTextEntity *entity;
    qint64 start;
    qint64 end;
};

QString hex(const QColor &c) { return c.name(QColor::HexArgb); }

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

// An entity at offset 12 with length 5 gives "12:5". The same key is looked up in expandedQuotes
// and revealedSpoilers, so its form must match what those sets hold. The type is not part of it.
QString entityKey(const MessageTextEntity &entity)
{
    return QString::number(entity.offset) + u':' + QString::number(entity.length);
}

// Quote and code blocks are taken in offset order and the text between them becomes runs. For 20
// units with a quote at 5..10 the result is run 0..5, quote 5..10, run 10..20, and just the last
// run gets inlineMeta.
QList<BubbleTextBlock> richTextRuns(const QString &text, const QList<MessageTextEntity> &entities, bool inlineMeta,
                                    const BubbleTextState &state, const BubbleLinkHosts &hosts)
{
    const qint64 length = text.size();
    QList<const MessageTextEntity *> blocks;
    for (const auto &entity : entities) {
        if (entity.isBlockQuote() || entity.isPreBlock())
            blocks.append(&entity);
    }
    // A stable sort keeps the list order for equal offsets: of two blocks with the same range the
    // first listed is used, and the other is skipped below because its end is not past the cursor.
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto *a, const auto *b) { return a->offset < b->offset; });

    auto run = [&](qint64 from, qint64 to, bool meta) {
        BubbleTextBlock block;
        block.kind = BubbleTextBlock::Run;
        block.start = from;
        block.end = to;
        block.inlineMeta = meta;
        block.spans = entitySpans(text, from, to, entities, state, hosts);
        return block;
    };

    QList<BubbleTextBlock> result;
    // Without blocks there is one run even for an empty text; it then has no spans but still
    // carries inlineMeta.
    if (blocks.isEmpty()) {
        result.append(run(0, length, inlineMeta));
        return result;
    }
    qint64 cursor = 0;
    for (const auto *entity : blocks) {
        const qint64 start = clampPosition(text, entity->offset, 0, length);
        const qint64 end = clampPosition(text, entityEnd(*entity), start, length);
        // Skips a block that lies wholly in text already emitted, and one that clamping has left
        // empty.
        if (end <= cursor || end == start)
            continue;
        if (cursor < start)
            result.append(run(cursor, start, false));
        BubbleTextBlock block;
        block.start = start;
        block.end = end;
        block.spans = entitySpans(text, start, end, entities, state, hosts);
        if (entity->isPreBlock()) {
            block.kind = BubbleTextBlock::Pre;
            block.language = entity->language.value_or(QString()).trimmed();
        } else {
            block.kind = BubbleTextBlock::Quote;
            block.key = entityKey(*entity);
            block.expandable = entity->isExpandableBlockQuote();
            // expanded is false just for an expandable quote whose key is not in the state; a
            // plain quote counts as expanded.
            block.expanded = !block.expandable || state.expandedQuotes.contains(block.key);
        }
        result.append(block);
        cursor = end;
    }
    if (cursor < length) {
        result.append(run(cursor, length, inlineMeta));
    } else if (inlineMeta) {
        // The text ended with a quote or code block, so no run is left to carry the inline meta.
        // An empty block at length..length takes it instead.
        BubbleTextBlock meta;
        meta.kind = BubbleTextBlock::MetaLine;
        meta.start = meta.end = length;
        meta.inlineMeta = true;
        result.append(meta);
    }
    return result;
}

namespace {

bool hasType(const QList<MessageTextEntity> &active, QStringView type)
{
    return std::any_of(active.begin(), active.end(), [&](const auto &e) { return e.type == type; });
}

// Searches from the end. The active list is in offset order, so of two nested mentions the one
// that starts later wins; one without a user id is passed over.
std::optional<qint64> mentionUserId(const QList<MessageTextEntity> &active)
{
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        if (it->type == u"textEntityTypeMentionName" && it->userId)
            return it->userId;
    }
    return std::nullopt;
}

// Turns one segment, over which the set of active entities does not change, into spans. The order
// of the checks is the priority: hidden spoiler, maths, code, mention with a user id, other tap
// targets, code block, and then the search for links in what is left.
QList<BubbleTextSpan> segmentSpans(const QString &text, const QString &segment, QList<MessageTextEntity> active,
                                   const BubbleTextState &state, const BubbleLinkHosts &hosts)
{
    std::optional<QString> spoiler;
    for (const auto &e : active) {
        if (e.type == kSpoiler) {
            spoiler = entityKey(e);
            break;
        }
    }
    // A hidden spoiler returns before any other target is looked at, so a tap on a link inside it
    // reveals the text first. The key is that of the first spoiler in the active list.
    if (spoiler && !state.revealedSpoilers.contains(*spoiler)) {
        BubbleTextSpan span;
        span.text = segment;
        span.style = entityStyle(active);
        span.tap = {BubbleTapTarget::RevealSpoiler, *spoiler, 0};
        return {span};
    }
    // Once revealed, the spoiler entity is dropped before entityStyle runs; otherwise the text
    // would keep the spoiler colour and background.
    if (spoiler)
        active.removeIf([](const auto &e) { return e.type == kSpoiler; });

    BubbleTextSpan span;
    span.text = segment;
    span.style = entityStyle(active);
    if (hasType(active, u"textEntityTypeMathematicalExpression")) {
        span.kind = BubbleTextSpan::InlineMath;
        return {span};
    }
    if (hasType(active, u"textEntityTypeCode")) {
        span.kind = BubbleTextSpan::InlineCode;
        span.tap = {BubbleTapTarget::CopyText, segment, 0};
        return {span};
    }
    // Has to run before entityTapTarget, which sees the same entity but builds a public link from
    // the text and ignores the user id.
    if (auto userId = mentionUserId(active)) {
        span.tap = {BubbleTapTarget::OpenProfile, segment, *userId};
        return {span};
    }
    BubbleTapTarget target = entityTapTarget(segment, active, hosts);
    if (target.kind != BubbleTapTarget::None) {
        // The segment may be a part of the link, for instance its bold half, so the label is taken
        // from the full text under the link entity.
        if (target.kind == BubbleTapTarget::OpenLink)
            target.label = textLinkLabel(text, active);
        span.tap = target;
        return {span};
    }
    // Text in a code block keeps its style but is not searched for links.
    if (std::any_of(active.begin(), active.end(), [](const auto &e) { return e.isPreBlock(); }))
        return {span};
    return linkSpans(segment, span.style, hosts);
}

} // namespace

// Sweeps once from start to end and cuts wherever an entity begins or ends. For "abcdef" with bold
// at 0..4 and italic at 2..6 the segments are "ab" bold, "cd" both and "ef" italic. An empty range
// gives no spans.
QList<BubbleTextSpan> entitySpans(const QString &text, qint64 start, qint64 end,
                                  const QList<MessageTextEntity> &entities, const BubbleTextState &state,
                                  const BubbleLinkHosts &hosts)
{
    start = std::clamp<qint64>(start, 0, text.size());
    end = std::clamp<qint64>(end, start, text.size());
    QList<Ranged> relevant;
    for (const auto &e : entities) {
        // Quotes are handled as blocks by richTextRuns; here they would add cuts without adding a
        // style.
        if (e.isBlockQuote() || e.length <= 0)
            continue;
        if (!(e.offset < end && start < entityEnd(e)))
            continue;
        const qint64 s = clampPosition(text, e.offset, start, end);
        const qint64 t = clampPosition(text, entityEnd(e), s, end);
        if (t > s)
            relevant.append({&e, s, t});
    }
    // Sorting by the unclipped offset also leaves the clipped starts ascending, which the
    // nextToOpen loop below relies on when it stops at the first start past the cursor.
    std::stable_sort(relevant.begin(), relevant.end(),
                     [](const Ranged &a, const Ranged &b) { return a.entity->offset < b.entity->offset; });
    // Boundaries sorted, so the next segment end is one step away.
    QList<qint64> bounds;
    bounds.reserve(relevant.size() * 2);
    for (const auto &r : relevant) {
        bounds.append(r.start);
        bounds.append(r.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    QList<BubbleTextSpan> spans;
    QList<int> open; // indexes into relevant, ascending
    int nextToOpen = 0;
    qsizetype boundIndex = 0;
    qint64 cursor = start;
    while (cursor < end) {
        while (nextToOpen < relevant.size() && relevant[nextToOpen].start <= cursor)
            open.append(nextToOpen++);
        // Ends are exclusive: an entity ending at the cursor no longer covers the next character.
        open.removeIf([&](int i) { return relevant[i].end <= cursor; });

        const Ranged *emoji = nullptr;
        // A custom emoji is taken whole or not at all: its own offset must be the cursor and its
        // unclipped end must lie within the range. One that the range cuts falls through and is
        // shown as text.
        for (int i : open) {
            const auto &r = relevant[i];
            if (r.entity->type == kCustomEmoji && r.entity->customEmojiId && *r.entity->customEmojiId != 0
                && r.entity->offset == cursor && entityEnd(*r.entity) <= end) {
                emoji = &r;
                break;
            }
        }
        if (emoji) {
            BubbleTextSpan span;
            span.kind = BubbleTextSpan::CustomEmoji;
            span.customEmojiId = *emoji->entity->customEmojiId;
            span.text = text.mid(cursor, emoji->end - cursor);
            spans.append(span);
            // Jumps past the whole emoji, over any boundaries inside it, and by at least one unit
            // so that the loop ends.
            cursor = std::clamp(emoji->end, cursor + 1, end);
            continue;
        }

        // Bounds up to the cursor are used up. The index never goes back, so the whole list is
        // walked once however many segments there are.
        while (boundIndex < bounds.size() && bounds[boundIndex] <= cursor)
            ++boundIndex;
        qint64 segmentEnd = boundIndex < bounds.size() ? std::min(bounds[boundIndex], end) : end;
        if (segmentEnd <= cursor)
            segmentEnd = cursor + 1;
        QList<MessageTextEntity> active;
        for (int i : open) {
            if (relevant[i].end >= segmentEnd)
                active.append(*relevant[i].entity);
        }
        const QString segment = text.mid(cursor, segmentEnd - cursor);
        // A newline becomes a LineBreak span when it is a segment by itself. Inside a longer
        // segment it stays in the text, and spansHtml and writePlainRun convert it there.
        if (segment == u"\n") {
            BubbleTextSpan span;
            span.kind = BubbleTextSpan::LineBreak;
            span.text = segment;
            spans.append(span);
        } else {
            spans.append(segmentSpans(text, segment, active, state, hosts));
        }
        cursor = segmentEnd;
    }
    return spans;
}

// Styles add up over the active entities. Where two exclude each other, such as subscript and
// superscript or two backgrounds, the later in the list wins; the colour is the exception, as a
// spoiler keeps it.
BubbleTextStyle entityStyle(const QList<MessageTextEntity> &active)
{
    BubbleTextStyle style;
    // A spoiler keeps its colour over a link inside it, in whatever order the entities come.
    const bool hidden = hasType(active, kSpoiler);
    auto linkColour = [&] {
        if (!hidden)
            style.colour = BubbleTextStyle::LinkColour;
    };
    for (const auto &e : active) {
        const QString &t = e.type;
        if (t == u"textEntityTypeBold") {
            style.bold = true;
        } else if (t == u"textEntityTypeItalic") {
            style.italic = true;
        } else if (t == u"textEntityTypeUnderline") {
            style.underline = true;
        } else if (t == u"textEntityTypeStrikethrough") {
            style.strike = true;
        } else if (t == u"textEntityTypeCode" || t == u"textEntityTypePre" || t == u"textEntityTypePreCode") {
            style.monospace = true;
        } else if (t == kSpoiler) {
            style.colour = BubbleTextStyle::SpoilerColour;
            style.background = BubbleTextStyle::SpoilerBackground;
        } else if (t == u"textEntityTypeTextUrl" || t == u"textEntityTypeUrl" || t == u"textEntityTypeMention"
                   || t == u"textEntityTypeMentionName" || t == u"textEntityTypeHashtag"
                   || t == u"textEntityTypeCashtag" || t == u"textEntityTypeBotCommand"
                   || t == u"textEntityTypeEmailAddress" || t == u"textEntityTypePhoneNumber"
                   || t == u"textEntityTypeBankCardNumber") {
            style.underline = true;
            linkColour();
        } else if (t == u"textEntityTypeMediaTimestamp") {
            style.bold = true;
            linkColour();
        } else if (t == u"textEntityTypeMarked") {
            style.background = BubbleTextStyle::MarkedBackground;
        } else if (t == u"textEntityTypeSubscript") {
            style.subscript = true;
            style.superscript = false;
        } else if (t == u"textEntityTypeSuperscript") {
            style.superscript = true;
            style.subscript = false;
        } else if (t == u"textEntityTypeDateTime") {
            linkColour();
        }
    }
    return style;
}

// Searches from the end, so the entity that starts last decides. Pure styles such as bold match
// nothing here and the search goes on to the entity before them, while a returned {} ends it with
// no target.
BubbleTapTarget entityTapTarget(const QString &segment, const QList<MessageTextEntity> &active,
                                const BubbleLinkHosts &hosts)
{
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        const QString &t = it->type;
        if (t == u"textEntityTypeTextUrl")
            return {BubbleTapTarget::OpenLink, it->url.value_or(QString()), 0};
        if (t == u"textEntityTypeUrl")
            return {BubbleTapTarget::OpenLink, segment, 0};
        if (t == u"textEntityTypeMention") {
            if (segment.startsWith(u'@'))
                return {BubbleTapTarget::OpenLink, hosts.publicLink(segment.mid(1)), 0};
            return {};
        }
        if (t == u"textEntityTypeMentionName") {
            // Five units are the @ and four more, the shortest mention that linkPattern accepts as
            // well.
            if (segment.startsWith(u'@') && segment.size() >= 5)
                return {BubbleTapTarget::OpenLink, hosts.publicLink(segment.mid(1)), 0};
            return {};
        }
        if (t == u"textEntityTypeHashtag" || t == u"textEntityTypeCashtag" || t == u"textEntityTypeBankCardNumber")
            return {};
        if (t == u"textEntityTypeBotCommand")
            return {BubbleTapTarget::SendCommand, segment.trimmed(), 0};
        if (t == u"textEntityTypeEmailAddress")
            return {BubbleTapTarget::OpenLink, QStringLiteral("mailto:") + segment, 0};
        if (t == u"textEntityTypePhoneNumber") {
            // Keeps digits and plus signs: "+1 (23) 45-67" becomes "tel:+1234567".
            static const QRegularExpression notDial(QStringLiteral("[^0-9+]"));
            return {BubbleTapTarget::OpenLink, QStringLiteral("tel:") + QString(segment).remove(notDial), 0};
        }
    }
    return {};
}

namespace {

// Group 1 is a link and group 2 a mention with its @. Patterns are compiled once per pair of hosts
// and kept in a static hash, which the mutex guards. The result is returned by value, so it stays
// usable after the lock is released and the hash grows.
QRegularExpression linkPattern(const BubbleLinkHosts &hosts)
{
    static QMutex mutex;
    static QHash<QString, QRegularExpression> compiled;
    const QString cacheKey = hosts.shortHost + u'\n' + hosts.longHost;
    QMutexLocker lock(&mutex);
    auto it = compiled.find(cacheKey);
    if (it != compiled.end())
        return *it;
    // The hosts are escaped so that a dot in them matches a dot alone. The first form needs a
    // known beginning and runs to the next whitespace; the second takes a bare domain with an
    // optional path. The lookbehind stops an @ that follows a word character, as in "me@example",
    // from starting a mention.
    const QString pattern = QStringLiteral("((?:https?:\\/\\/|www\\.|") + QRegularExpression::escape(hosts.shortHost)
        + QStringLiteral("\\/|") + QRegularExpression::escape(hosts.longHost)
        + QStringLiteral("\\/|tg:\\/\\/)\\S+|(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]{2,}(?:\\/[^\\s]*)?)"
                         "|(?<![\\w@])(@[A-Za-z0-9_]{4,32})");
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return *compiled.insert(cacheKey, re);
}

} // namespace

// Splits text into plain and link spans whose texts joined give the segment again: "see @alice
// now" becomes "see ", "@alice" and " now". Links take link colour and underline on top of the
// given style.
QList<BubbleTextSpan> linkSpans(const QString &segment, const BubbleTextStyle &style, const BubbleLinkHosts &hosts)
{
    QList<BubbleTextSpan> spans;
    auto plain = [&](qsizetype from, qsizetype to) {
        // Keeps empty spans out when a match starts the segment, ends it or follows another
        // directly.
        if (to <= from)
            return;
        BubbleTextSpan span;
        span.text = segment.mid(from, to - from);
        span.style = style;
        spans.append(span);
    };
    qsizetype cursor = 0;
    auto matches = linkPattern(hosts).globalMatch(segment);
    while (matches.hasNext()) {
        const auto match = matches.next();
        plain(cursor, match.capturedStart());
        BubbleTextSpan span;
        span.text = match.captured(0);
        span.style = style;
        span.style.colour = BubbleTextStyle::LinkColour;
        span.style.underline = true;
        const QString mention = match.captured(2);
        // Group 2 is empty for a link, whose matched text is then the target unchanged, with no
        // scheme added. For a mention the @ is cut off and the public link is built from the rest.
        span.tap = {BubbleTapTarget::OpenLink, mention.isEmpty() ? span.text : hosts.publicLink(mention.mid(1)), 0};
        spans.append(span);
        cursor = match.capturedEnd();
    }
    plain(cursor, segment.size());
    return spans;
}

// Works on code points, since most emoji take two UTF-16 units. Each one must be in the accepted
// set, which includes joiners, variation selectors and skin tones because these are part of a
// cluster.
bool isEmojiCluster(const QString &cluster)
{
    const QList<uint> points = cluster.toUcs4();
    if (points.isEmpty())
        return false;
    // Digits, # and * pass just in a cluster with the keycap mark: "1" with U+20E3 is accepted, a
    // plain "1" is not.
    const bool keycap = points.contains(0x20E3);
    for (uint c : points) {
        const bool allowed = c == 0x200D || c == 0x20E3 || c == 0xFE0E || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF)
            || (keycap && ((c >= '0' && c <= '9') || c == '#' || c == '*')) || c == 0xA9 || c == 0xAE || c == 0x203C
            || c == 0x2049 || c == 0x2122 || c == 0x2139 || (c >= 0x2194 && c <= 0x21AA) || (c >= 0x2300 && c <= 0x23FF)
            || (c >= 0x2600 && c <= 0x27BF) || c == 0x2934 || c == 0x2935 || c == 0x3030 || c == 0x303D || c == 0x3297
            || c == 0x3299 || (c >= 0x1F000 && c <= 0x1FAFF);
        if (!allowed)
            return false;
    }
    return true;
}

// True from two emoji upwards; a single one gives false, as does a text of whitespace alone.
// Whitespace between the emoji does not count.
bool isEmojiOnlyText(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QString rest = QString(text).remove(space);
    if (rest.isEmpty())
        return false;
    // Grapheme boundaries keep a sequence held together by joiners as one cluster, so a family
    // emoji counts once.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    int clusters = 0;
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype to = finder.position();
        if (!isEmojiCluster(rest.mid(from, to - from)))
            return false;
        ++clusters;
        from = to;
    }
    return clusters >= 2;
}

namespace {

// Percent-encoded UTF-8, except that a lone surrogate (which UTF-8 cannot carry) is written
// "%uXXXX"; percent-encoding never writes a "u" after "%", so the two cannot be confused.
QString tapValueEncoded(const QString &value)
{
    QString out;
    qsizetype from = 0;
    auto flush = [&](qsizetype to) { out += QString::fromLatin1(QUrl::toPercentEncoding(value.mid(from, to - from))); };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A complete pair is stepped over as one and stays in the pending part, where it is
        // encoded as a single UTF-8 character.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!c.isSurrogate())
            continue;
        // The text before the lone surrogate must be written first to keep the order. toUpper
        // applies to the digits alone, so the marker keeps the small "u" that tapValueDecoded
        // looks for.
        flush(i);
        out += QStringLiteral("%u") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        from = i + 1;
    }
    flush(value.size());
    return out;
}

QString tapValueDecoded(const QString &encoded)
{
    QString out;
    qsizetype from = 0;
    for (;;) {
        // Each marker splits the input: the part before it is percent-decoded, and the four hex
        // digits after it give one UTF-16 unit.
        const qsizetype at = encoded.indexOf(QStringLiteral("%u"), from);
        if (at < 0) {
            out += QUrl::fromPercentEncoding(encoded.mid(from).toLatin1());
            return out;
        }
        bool ok = false;
        const QString digits = encoded.mid(at + 2, 4);
        const ushort unit = digits.size() == 4 ? digits.toUShort(&ok, 16) : 0;
        out += QUrl::fromPercentEncoding(encoded.mid(from, at - from).toLatin1());
        if (ok) {
            out += QChar(unit);
            from = at + 6;
        } else {
            // Without four valid digits the marker is copied as it stands and reading goes on
            // right after it, so malformed input still comes to an end.
            out += QStringLiteral("%u");
            from = at + 2;
        }
    }
}

} // namespace

// Writes kind, user id and value, separated by slashes, and then a label if there is one: a
// profile target with user id 42 and value "Bo" gives "vesk-tap:profile/42/Bo". The words are
// indexed by target.kind, so their order must follow that enum and match the list in decodeTap.
QString encodeTap(const BubbleTapTarget &target)
{
    static const char *kinds[] = {"none", "open", "command", "profile", "spoiler", "copy"};
    QString href = QStringLiteral("vesk-tap:") + QLatin1String(kinds[target.kind]) + u'/'
        + QString::number(target.userId) + u'/' + tapValueEncoded(target.value);
    // Encoded values hold no slash, so the label can follow one.
    if (!target.label.isEmpty())
        href += u'/' + tapValueEncoded(target.label);
    return href;
}

// Gives the text under the last active text link, clamped to the message, or an empty string if no
// such entity is active.
QString textLinkLabel(const QString &text, const QList<MessageTextEntity> &active)
{
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        if (it->type != u"textEntityTypeTextUrl")
            continue;
        const qint64 from = std::clamp<qint64>(it->offset, 0, text.size());
        const qint64 to = std::clamp<qint64>(entityEnd(*it), from, text.size());
        return text.mid(from, to - from);
    }
    return {};
}

// Reverses encodeTap. A missing prefix, fewer than two slashes, an unknown kind or the word "none"
// all give a default target.
BubbleTapTarget decodeTap(const QString &href)
{
    static const QStringList kinds = {"none", "open", "command", "profile", "spoiler", "copy"};
    if (!href.startsWith(QLatin1String("vesk-tap:")))
        return {};
    // 9 is the length of the prefix tested above; the two must change together.
    const QString rest = href.mid(9);
    const qsizetype a = rest.indexOf(u'/');
    const qsizetype b = a < 0 ? -1 : rest.indexOf(u'/', a + 1);
    if (b < 0)
        return {};
    const int kind = int(kinds.indexOf(rest.left(a)));
    if (kind <= 0)
        return {};
    BubbleTapTarget target;
    target.kind = BubbleTapTarget::Kind(kind);
    target.userId = rest.mid(a + 1, b - a - 1).toLongLong();
    const qsizetype c = rest.indexOf(u'/', b + 1);
    // A third slash marks a label. Without one, the length -1 makes mid take everything to the end
    // as the value.
    target.value = tapValueDecoded(rest.mid(b + 1, c < 0 ? -1 : c - b - 1));
    if (c >= 0)
        target.label = tapValueDecoded(rest.mid(c + 1));
    return target;
}

QString spansPlainText(const QList<BubbleTextSpan> &spans)
{
    QString text;
    for (const auto &span : spans)
        text += span.text;
    return text;
}

// Tells whether writePlainRun can show these spans without loss, as it writes neither styles nor
// targets. An empty list counts as plain.
bool isPlainRun(const QList<BubbleTextSpan> &spans)
{
    return std::all_of(spans.cbegin(), spans.cend(), [](const BubbleTextSpan &span) {
        return span.kind == BubbleTextSpan::LineBreak
            || (span.kind == BubbleTextSpan::Text && span.style == BubbleTextStyle{}
                && span.tap.kind == BubbleTapTarget::None);
    });
}

// An em space is about as wide as the font's pixel size, so the width is divided by that size,
// rounded up, and one more is added: a space of 2.5 sizes gives 4 characters.
QString trailingRoom(double space)
{
    if (space <= 0)
        return {};
    return QString(qsizetype(std::ceil(space / kTrailingRoomPixelSize)) + 1, QChar(0x2003));
}

void writePlainRun(QTextDocument *document, const QList<BubbleTextSpan> &spans, const QColor &text, int lineHeightPx,
                   double trailingSpace)
{
    // A break is a line separator, as the rich text's <br> is.
    const QString plain = spansPlainText(spans).replace(u'\n', QChar::LineSeparator);
    // A shown text has no undo history: each rewrite would be kept in it.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    // Groups the removal and the insertions, so the document is laid out for the finished text and
    // not for the empty state in between.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    QTextBlockFormat block;
    // A fixed height keeps the lines even, whatever the font size of the characters in them. The
    // breaks are line separators, which stay inside one block, so this one format covers them all.
    block.setLineHeight(lineHeightPx, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat format;
    format.setForeground(text);
    cursor.setBlockCharFormat(format);
    cursor.insertText(plain, format);
    if (const QString room = trailingRoom(trailingSpace); !room.isEmpty()) {
        QTextCharFormat small = format;
        small.setProperty(QTextFormat::FontPixelSize, kTrailingRoomPixelSize);
        cursor.insertText(room, small);
    }
    cursor.endEditBlock();
}

namespace {

// The CSS font list of code: the user's monospace choice, then the generic family.
QString codeFontFamilies(const HtmlColors &colors)
{
    QStringList families;
    if (const ThemeController *theme = ThemeController::current())
        families = theme->codeTextStyle(AppTextStyleValue{colors.fontSize, {}, {}}).families();
    QStringList quoted;
    for (QString family : families) {
        // The names go into a style attribute without further escaping, so characters that could
        // end the quoted name, the declaration or the attribute are removed. A name with nothing
        // left is dropped.
        static const QRegularExpression unsafe(QStringLiteral("[\\\\'\"<>&;]"));
        family.remove(unsafe);
        if (!family.trimmed().isEmpty())
            quoted.append(u'\'' + family + u'\'');
    }
    quoted.append(QStringLiteral("monospace"));
    return quoted.join(u',');
}

} // namespace

// Each text span becomes a styled span element, wrapped in a link if it has a tap target. Line
// breaks and custom emoji are written as bare tags, without style or target.
QString spansHtml(const QList<BubbleTextSpan> &spans, const HtmlColors &colors)
{
    QString codeFamilies;
    QString html;
    html.reserve(spans.size() * 64);
    // A positive size given by the caller wins. Otherwise it is 1.15 times the font size but at
    // least 20: a font of 16 gives 20, one of 20 gives 23.
    const double emojiSize = colors.emojiSize > 0 ? colors.emojiSize : std::max(20.0, 1.15 * colors.fontSize);
    for (const auto &span : spans) {
        if (span.kind == BubbleTextSpan::LineBreak) {
            html += QLatin1String("<br>");
            continue;
        }
        if (span.kind == BubbleTextSpan::CustomEmoji) {
            html += QStringLiteral("<img src=\"image://customemoji/%1\" width=\"%2\" height=\"%2\">")
                        .arg(span.customEmojiId)
                        .arg(emojiSize, 0, 'g', 6);
            continue;
        }
        const auto &s = span.style;
        QString css;
        QColor colour = colors.text;
        if (s.colour == BubbleTextStyle::LinkColour)
            colour = colors.link;
        else if (s.colour == BubbleTextStyle::SpoilerColour)
            colour = withAlpha(colors.text, colors.spoilerTextAlpha);
        css += QStringLiteral("color:%1;").arg(hex(colour));
        // One background per span: spoiler first, then marked, then the code background, so marked
        // inline code shows as marked.
        if (s.background == BubbleTextStyle::SpoilerBackground)
            css += QStringLiteral("background-color:%1;")
                       .arg(hex(withAlpha(colors.text, colors.spoilerBackgroundAlpha)));
        else if (s.background == BubbleTextStyle::MarkedBackground)
            css += QStringLiteral("background-color:%1;").arg(hex(withAlpha(QColor(0xFF, 0xC1, 0x07), 0.32)));
        else if (span.kind == BubbleTextSpan::InlineCode)
            css += QStringLiteral("background-color:%1;").arg(hex(colors.codeBackground));
        if (s.bold)
            css += QStringLiteral("font-weight:%1;").arg(colors.boldWeight);
        if (s.italic || span.kind == BubbleTextSpan::InlineMath)
            css += QLatin1String("font-style:italic;");
        // Both lines must stand in one declaration, since a second text-decoration would replace
        // the first. The explicit "none" at the end keeps a link from getting its default
        // underline.
        if (s.underline && s.strike)
            css += QLatin1String("text-decoration:underline line-through;");
        else if (s.underline)
            css += QLatin1String("text-decoration:underline;");
        else if (s.strike)
            css += QLatin1String("text-decoration:line-through;");
        else
            css += QLatin1String("text-decoration:none;");
        if (s.monospace || span.kind == BubbleTextSpan::InlineCode || span.kind == BubbleTextSpan::InlineMath) {
            // Looked up at the first span that needs it and then reused for the rest of the call.
            if (codeFamilies.isEmpty())
                codeFamilies = codeFontFamilies(colors);
            css += QStringLiteral("font-family:%1;").arg(codeFamilies);
        }
        if (s.subscript)
            css += QLatin1String("vertical-align:sub;");
        else if (s.superscript)
            css += QLatin1String("vertical-align:super;");
        // Escaping comes before the breaks are put in; the other way round the <br> tags would be
        // escaped too.
        QString body = span.text.toHtmlEscaped();
        body.replace(u'\n', QLatin1String("<br>"));
        // Both values go into one arg call, which replaces them in a single pass. With chained
        // calls a "%2" in the message text would be taken for a placeholder.
        const QString styled = QStringLiteral("<span style=\"%1\">%2</span>").arg(css, body);
        if (span.tap.kind != BubbleTapTarget::None)
            html += QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                        .arg(encodeTap(span.tap).toHtmlEscaped(), css, styled);
        else
            html += styled;
    }
    return html;
}

} // namespace BubbleText
