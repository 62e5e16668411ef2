/*
 * Turns a text with formatting entities into spans that can be drawn and tapped. spans() filters
 * and sorts the entities with validEntities(), cuts the text at their boundaries with pieces() and
 * picks one span kind for a piece; text that no entity makes tappable goes through
 * autoLinkSpans(), which finds addresses and @names by pattern. segments() works one level higher:
 * it splits the text into plain stretches and quote boxes and moves the entities along with
 * sliceEntities(), so a segment can be given to spans() on its own. The one state kept between
 * calls is the cache of compiled patterns, guarded by a mutex.
 */
#include "telegram_rich_text.h"

#include "tdlib/entity_range.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace TelegramRichText {

namespace {

bool isOneOf(const QString &type, std::initializer_list<QStringView> types)
{
    return std::any_of(types.begin(), types.end(), [&](QStringView t) { return type == t; });
}

bool isCode(const QString &type)
{
    return isOneOf(type, {u"textEntityTypeCode", u"textEntityTypePre", u"textEntityTypePreCode"});
}

// Group 1 of the pattern is an address, group 2 an @name; autoLinkSpans() tells them apart by
// group 2. The hosts are part of the pattern, so one compiled expression is kept per pair of
// hosts.
QRegularExpression linkPattern(const BubbleLinkHosts &hosts)
{
    static QMutex mutex;
    static QHash<QString, QRegularExpression> compiled;
    // The line break keeps the two hosts apart: without it "ab" + "c" and "a" + "bc" would share a
    // key.
    const QString cacheKey = hosts.shortHost + u'\n' + hosts.longHost;
    QMutexLocker lock(&mutex);
    auto it = compiled.find(cacheKey);
    if (it != compiled.end())
        return *it;
    // The hosts are escaped so that their dots match a dot and nothing else. The lookbehind stops
    // the @ inside "user@example" from starting a name.
    const QString pattern = u"((?:https?:\\/\\/|www\\.|"_s + QRegularExpression::escape(hosts.shortHost) + u"\\/|"_s
        + QRegularExpression::escape(hosts.longHost) + u"\\/|tg:\\/\\/)[^\\s]+)|(?<![\\w@])(@[A-Za-z0-9_]{4,32})"_s;
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    // Returned by value, so the caller's copy stays valid after the lock is gone, even if the hash
    // grows.
    return *compiled.insert(cacheKey, re);
}

} // namespace

QList<MessageTextEntity> validEntities(qint64 length, const QList<MessageTextEntity> &entities)
{
    QList<MessageTextEntity> valid;
    for (const auto &e : entities) {
        // With a length of 10, an entity at 8 of length 2 stays, while one of length 3 would end
        // at 11 and goes.
        if (e.length > 0 && e.offset >= 0 && e.offset < length && entityEnd(e) <= length)
            valid.append(e);
    }
    // Stable, so entities with the same range keep the order they were given in; spans() lets the
    // later of two custom emoji or mentions win.
    std::stable_sort(valid.begin(), valid.end(), [](const MessageTextEntity &a, const MessageTextEntity &b) {
        return a.offset != b.offset ? a.offset < b.offset : a.length > b.length;
    });
    return valid;
}

// Bold on 2–6 and a link on 4–8 in a text of 10 give the bounds 0, 2, 4, 6, 8, 10 and so five
// pieces; 4–6 is covered by both. The entities must come from validEntities(), or bounds could lie
// outside the text.
QList<Piece> pieces(const QString &text, const QList<MessageTextEntity> &valid)
{
    QList<qint64> bounds{0, text.size()};
    for (const auto &e : valid)
        bounds << e.offset << entityEnd(e);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    QList<Piece> out;
    for (int i = 0; i + 1 < bounds.size(); ++i) {
        Piece piece{bounds[i], bounds[i + 1], {}};
        if (piece.start >= piece.end)
            continue;
        for (const auto &e : valid) {
            // Entity ends are bounds too, so an entity that overlaps a piece covers all of it. The
            // strict comparisons leave out one that merely touches its edge.
            if (e.offset < piece.end && entityEnd(e) > piece.start)
                piece.covering.append(e);
        }
        out.append(piece);
    }
    return out;
}

// Walks the matches from left to right and emits the text between them as plain spans, so the
// spans joined together give the input back.
QList<BubbleTextSpan> autoLinkSpans(const QString &text, const BubbleTextStyle &style, const BubbleLinkHosts &hosts)
{
    QList<BubbleTextSpan> out;
    auto plain = [&](qsizetype from, qsizetype to) {
        if (to > from)
            out.append({BubbleTextSpan::Text, text.mid(from, to - from), style, {}, 0});
    };
    qsizetype cursor = 0;
    auto matches = linkPattern(hosts).globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        plain(cursor, match.capturedStart());
        BubbleTextSpan span{BubbleTextSpan::Text, match.captured(0), style, {}, 0};
        // Just the colour is replaced; bold and the rest of the given style stay on the link.
        span.style.colour = BubbleTextStyle::LinkColour;
        const QString name = match.captured(2);
        if (name.isEmpty()) {
            span.style.underline = true;
            span.tap = {BubbleTapTarget::OpenLink, span.text, 0};
        } else {
            span.tap = {BubbleTapTarget::OpenLink, hosts.publicLink(name.mid(1)), 0};
        }
        out.append(span);
        cursor = match.capturedEnd();
    }
    plain(cursor, text.size());
    return out;
}

QList<BubbleTextSpan> spans(const QString &text, const QList<MessageTextEntity> &entities, const BubbleLinkHosts &hosts)
{
    if (text.isEmpty())
        return {};
    const QList<MessageTextEntity> valid = validEntities(text.size(), entities);
    if (valid.isEmpty())
        return autoLinkSpans(text, {}, hosts);
    QList<BubbleTextSpan> out;
    for (const Piece &piece : pieces(text, valid)) {
        const QString part = text.mid(piece.start, piece.end - piece.start);
        const BubbleTextStyle style = BubbleText::entityStyle(piece.covering);
        qint64 emojiId = 0;
        bool math = false, code = false;
        std::optional<qint64> mentionUser;
        // Several entities can cover one piece, so what they ask for is gathered first and the
        // choice is made below.
        for (const auto &e : piece.covering) {
            if (e.type == u"textEntityTypeCustomEmoji" && e.customEmojiId)
                emojiId = *e.customEmojiId;
            math = math || e.isMathematicalExpression();
            code = code || isCode(e.type);
            if (e.type == u"textEntityTypeMentionName" && e.userId)
                mentionUser = *e.userId;
        }
        // The order of these branches is the priority: custom emoji, formula, code, mention, other
        // entity taps, then automatic links. Code inside a text link therefore copies itself
        // instead of opening the link.
        if (emojiId) {
            out.append({BubbleTextSpan::CustomEmoji, part, style, {}, emojiId});
        } else if (math) {
            out.append({BubbleTextSpan::InlineMath, part, style, {}, 0});
        } else if (code) {
            BubbleTapTarget copy;
            if (!part.isEmpty())
                copy = {BubbleTapTarget::CopyText, part, 0};
            out.append({BubbleTextSpan::InlineCode, part, style, copy, 0});
        } else if (mentionUser) {
            out.append({BubbleTextSpan::Text, part, style, {BubbleTapTarget::OpenProfile, part, *mentionUser}, 0});
        } else if (BubbleTapTarget target = BubbleText::entityTapTarget(part, piece.covering, hosts);
                   target.kind != BubbleTapTarget::None) {
            // The label is looked up in the whole text, because a link with a bold word inside is
            // spread over several pieces.
            if (target.kind == BubbleTapTarget::OpenLink)
                target.label = BubbleText::textLinkLabel(text, piece.covering);
            out.append({BubbleTextSpan::Text, part, style, target, 0});
        } else {
            // A piece with styling alone, such as bold, is still searched for links.
            out.append(autoLinkSpans(part, style, hosts));
        }
    }
    return out;
}

// For a = 5 and b = 10 an entity on 3–7 becomes offset 0, length 2. Quotes are left out because
// the box itself stands for them.
QList<MessageTextEntity> sliceEntities(const QList<MessageTextEntity> &entities, qint64 a, qint64 b)
{
    QList<MessageTextEntity> out;
    for (const auto &e : entities) {
        if (e.isBlockQuote() || e.offset >= b || entityEnd(e) <= a)
            continue;
        const qint64 start = std::clamp(e.offset, a, b);
        const qint64 end = std::clamp(entityEnd(e), start, b);
        if (start >= end)
            continue;
        MessageTextEntity copy = e;
        copy.offset = start - a;
        copy.length = end - start;
        out.append(copy);
    }
    return out;
}

QList<Segment> segments(const QString &text, const QList<MessageTextEntity> &entities, bool quoteBoxes)
{
    const qint64 length = text.size();
    if (length == 0)
        return {};
    const QList<MessageTextEntity> valid = validEntities(length, entities);
    QList<MessageTextEntity> quotes;
    if (quoteBoxes) {
        for (const auto &e : valid) {
            if (e.isBlockQuote())
                quotes.append(e);
        }
    }
    // The entities are handed on unfiltered here, block quotes included; spans() does its own
    // filtering.
    if (quotes.isEmpty())
        return {Segment{false, 0, length, 0, 0, text, entities}};
    QList<Segment> out;
    auto slice = [&](bool quote, qint64 a, qint64 b) {
        Segment s{quote, a, b, 0, 0, text.mid(a, b - a), sliceEntities(entities, a, b)};
        if (quote) {
            // A box keeps 6 of distance from what is above and below it, and none at the very
            // start or end of the text.
            s.gapAbove = out.isEmpty() ? 0 : 6;
            s.gapBelow = b < length ? 6 : 0;
        }
        out.append(s);
    };
    qint64 cursor = 0;
    for (const auto &q : quotes) {
        // A quote that begins inside an earlier one starts where that one ended.
        const qint64 start = std::clamp<qint64>(std::max(q.offset, cursor), 0, length);
        const qint64 end = std::clamp<qint64>(entityEnd(q), start, length);
        // A quote that lies wholly inside the part already cut has nothing left to show.
        if (cursor >= end)
            continue;
        if (cursor < start)
            slice(false, cursor, start);
        slice(true, start, end);
        cursor = end;
    }
    if (cursor < length)
        slice(false, cursor, length);
    // A line break against a box would draw an empty line beside it.
    for (int i = 0; i < out.size(); ++i) {
        Segment &s = out[i];
        if (s.quote)
            continue;
        // Only the text and entities are trimmed below; start and end keep the range before
        // trimming.
        const bool boxAfter = i + 1 < out.size(), boxBefore = i > 0;
        if (boxAfter && s.text.endsWith(u'\n'))
            s.text.chop(1);
        if (boxBefore && s.text.startsWith(u'\n')) {
            s.text.remove(0, 1);
            // The text is already one shorter here, hence the + 1: "\nabc" has become "abc", and
            // the old range 1 to 4 moves to 0 to 3.
            s.entities = sliceEntities(s.entities, 1, s.text.size() + 1);
        }
        // Shortens entities that reached over the removed last line break. Otherwise
        // validEntities() would find them running out of the text and drop them whole.
        s.entities = sliceEntities(s.entities, 0, s.text.size());
    }
    // Removes stretches that held nothing but line breaks next to boxes. It has to wait until
    // after the loop, which finds neighbouring boxes by position.
    out.removeIf([](const Segment &s) { return !s.quote && s.text.isEmpty(); });
    return out;
}

BubbleText::HtmlColors htmlColors(const QColor &text, const QColor &link, const QColor &codeBackground, double fontSize)
{
    BubbleText::HtmlColors colors{text, link, codeBackground, fontSize};
    colors.boldWeight = 700;
    colors.spoilerTextAlpha = 0.08;
    colors.spoilerBackgroundAlpha = 0.28;
    // A size of 0 or less counts as 16 for the emoji, which gives 20; the font size itself is
    // passed on as it is.
    colors.emojiSize = 1.25 * (fontSize > 0 ? fontSize : 16);
    return colors;
}

} // namespace TelegramRichText
