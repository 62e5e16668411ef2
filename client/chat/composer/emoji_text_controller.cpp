/*
 * Keeps formatting and custom emoji alongside the plain text of an input field. The field reports
 * its text and selection through setValue, which moves the entities by comparing old and new text;
 * insertions made here know their exact range and use replaceEntityRange instead. A custom emoji
 * is held as one private-use character that maps to its id and fallback. Entities are half-open
 * ranges in UTF-16 units of the field's text, and those of one type are merged after additions.
 * toFormatted expands the placeholders and converts the ranges into the payload.
 */
#include "emoji_text_controller.h"

#include <QStringList>
#include <algorithm>

namespace {
const QString kBold = QStringLiteral("textEntityTypeBold");
const QString kTextUrl = QStringLiteral("textEntityTypeTextUrl");
} // namespace

void EmojiTextEditingController::setValue(const QString &text, int selectionStart, int selectionEnd)
{
    // Runs before the early return and against m_lastText, so the entities always match the text
    // that is stored next.
    shiftEntitiesForEdit(m_lastText, text);
    m_lastText = text;
    if (text == m_text && selectionStart == m_selStart && selectionEnd == m_selEnd)
        return;
    m_text = text;
    m_selStart = selectionStart;
    m_selEnd = selectionEnd;
    emit changed();
}

std::pair<int, int> EmojiTextEditingController::insertionRange() const
{
    // Selection ends may come reversed or lie past the text, so they are ordered and clamped. A
    // negative end means no known caret, and the insertion goes to the end of the text.
    if (m_selStart >= 0 && m_selEnd >= 0) {
        const int size = int(m_text.size());
        return {std::min(std::min(m_selStart, m_selEnd), size), std::min(std::max(m_selStart, m_selEnd), size)};
    }
    return {int(m_text.size()), int(m_text.size())};
}

void EmojiTextEditingController::insertCustomEmoji(qint64 customEmojiId, const QString &fallback)
{
    char16_t code = 0;
    // An id seen before reuses its character, so codes are used up by distinct emoji and not by
    // insertions. The fallback given the first time stays in force.
    if (auto known = m_placeholderOfId.constFind(customEmojiId); known != m_placeholderOfId.cend()) {
        code = *known;
    } else if (m_nextPlaceholder <= kLastPlaceholder) {
        // Beyond U+F8FF the codes would be ordinary characters that the user may type.
        code = char16_t(m_nextPlaceholder++);
        m_placeholderOfId.insert(customEmojiId, code);
        m_placeholders.insert(code, {fallback.isEmpty() ? QStringLiteral("🙂") : fallback, customEmojiId});
    } else {
        insertFormattedText(fallback.isEmpty() ? QStringLiteral("🙂") : fallback);
        return;
    }
    const auto [a, b] = insertionRange();
    QString next = m_text;
    next.replace(a, b - a, QChar(code));
    // A placeholder is one UTF-16 unit, so the caret lands at a + 1 whatever the length of the
    // fallback.
    setValue(next, a + 1, a + 1);
}

void EmojiTextEditingController::insertFormattedText(const QString &text, const QString &type)
{
    const auto [a, b] = insertionRange();
    const int n = int(text.size());
    QString next = m_text;
    next.replace(a, b - a, text);
    // The exact range is known here, so no comparison of texts is needed. Text inserted inside an
    // entity does not take on its format: 3 characters put at 4 into bold 0 to 10 leave bold 0 to
    // 4 and 7 to 13.
    replaceEntityRange(a, b, n);
    // Updated together with m_text, so when the field reports this same text through setValue the
    // entities are not shifted a second time.
    m_lastText = next;
    m_text = next;
    m_selStart = m_selEnd = a + n;
    if (!type.isEmpty() && n > 0) {
        m_entities.append({a, n, type});
        mergeEntities(type);
    }
    emit changed();
}

void EmojiTextEditingController::toggleFormat(const QString &type)
{
    // A link carries its address; it is set with setLink.
    if (type == kTextUrl)
        return;
    const int size = int(m_text.size());
    if (m_selStart < 0 || m_selEnd < 0 || m_selStart == m_selEnd || m_selStart > size || m_selEnd > size)
        return;
    const int a = std::min(m_selStart, m_selEnd);
    const int b = std::max(m_selStart, m_selEnd);
    // A partly formatted selection is completed, not cleared. With bold on 0 to 2, toggling 1 to 4
    // gives bold 0 to 4, and toggling 1 to 4 again leaves 0 to 1.
    if (rangeFullyCovered(type, a, b)) {
        removeFormat(type, a, b);
    } else {
        m_entities.append({a, b - a, type});
        mergeEntities(type);
    }
    emit changed();
}

bool EmojiTextEditingController::selectionHasFormat(const QString &type) const
{
    if (!hasSelection())
        return false;
    return rangeFullyCovered(type, std::min(m_selStart, m_selEnd), std::max(m_selStart, m_selEnd));
}

void EmojiTextEditingController::formatRange(int start, int end)
{
    if (start < 0 || start >= end || end > m_text.size())
        return;
    // Bold is added even where the range already has it; unlike toggleFormat this never takes it
    // away.
    m_entities.append({start, end - start, kBold});
    mergeEntities(kBold);
    emit changed();
}

void EmojiTextEditingController::setLink(int start, int end, const QString &url)
{
    const int a = std::min(start, end);
    const int b = std::max(start, end);
    if (a < 0 || a == b || b > m_text.size())
        return;
    // Old links in the range go first, so the new address replaces them and an empty one just
    // unlinks. Setting B on 3 to 6 of a link A on 0 to 10 leaves A on 0 to 3 and 6 to 10.
    removeFormat(kTextUrl, a, b);
    if (!url.isEmpty()) {
        m_entities.append({a, b - a, kTextUrl, url});
        mergeEntities(kTextUrl);
    }
    emit changed();
}

void EmojiTextEditingController::insertLink(const QString &text, const QString &url)
{
    if (text.isEmpty())
        return;
    // Read before the insertion, which moves the caret behind the new text.
    const int a = insertionRange().first;
    insertFormattedText(text);
    setLink(a, a + int(text.size()), url);
}

QString EmojiTextEditingController::linkAt(int start, int end) const
{
    const int a = std::min(start, end);
    const int b = std::max(start, end);
    for (const ComposerTextEntity &e : m_entities) {
        // The range must lie wholly inside the link. A bare caret also counts right behind it: for
        // a link on 2 to 6, a caret at 6 finds it.
        if (e.type == kTextUrl && e.start <= a && (a < e.start + e.length || (a == b && a == e.start + e.length))
            && b <= e.start + e.length)
            return e.url;
    }
    return {};
}

// Adjusts the entities for n units put in place of a to b. What lies before stays, what lies
// behind moves by n - (b - a), and an entity across the range is cut into the parts outside it.
// Replacing 2 to 5 with 1 unit turns 0 to 8 into 0 to 2 and 3 to 6.
void EmojiTextEditingController::replaceEntityRange(int a, int b, int n)
{
    QList<ComposerTextEntity> next;
    for (const ComposerTextEntity &e : std::as_const(m_entities)) {
        const int s = e.start;
        const int end = e.start + e.length;
        if (end <= a) {
            next.append(e);
        } else if (s < b) {
            if (s < a)
                next.append({s, a - s, e.type, e.url});
            if (end > b)
                next.append({a + n, end - b, e.type, e.url});
        } else {
            next.append({s + n - (b - a), e.length, e.type, e.url});
        }
    }
    m_entities = next;
}

void EmojiTextEditingController::shiftEntitiesForEdit(const QString &oldText, const QString &newText)
{
    if (oldText == newText || m_entities.isEmpty())
        return;
    const int oldSize = int(oldText.size());
    const int newSize = int(newText.size());
    // The edit is taken to be what lies between the common prefix and suffix. "hello world" to
    // "hello big world" gives p = 6, oe = 6, ne = 10 and d = 4, so bold on "world" moves from 6 to
    // 10.
    int p = 0;
    const int shorter = std::min(oldSize, newSize);
    while (p < shorter && oldText.at(p) == newText.at(p))
        ++p;
    int oe = oldSize;
    int ne = newSize;
    // The suffix stops at the prefix, so repeated characters are not counted twice: "aa" to "aaa"
    // reads as one "a" added at the end.
    while (oe > p && ne > p && oldText.at(oe - 1) == newText.at(ne - 1)) {
        --oe;
        --ne;
    }
    const int d = ne - oe;
    QList<ComposerTextEntity> next;
    for (const ComposerTextEntity &e : std::as_const(m_entities)) {
        const int s = e.start;
        const int end = e.start + e.length;
        ComposerTextEntity moved = e;
        if (end <= p) {
            // unchanged
        } else if (s < oe) {
            // An entity around the edit grows or shrinks with it, so typing inside bold stays
            // bold. One that overlaps an edge keeps the part outside the replaced text, and one
            // wholly inside ends up with newEnd at or below newStart and is dropped.
            const int newStart = s < p ? s : ne;
            const int newEnd = end > oe ? end + d : p;
            if (newEnd <= newStart)
                continue;
            moved = {newStart, newEnd - newStart, e.type, e.url};
        } else {
            moved.start = s + d;
        }
        if (moved.start >= 0 && moved.start + moved.length <= newSize)
            next.append(moved);
    }
    m_entities = next;
    // A deletion can bring two entities of one type together: bold 0 to 2 and 4 to 6 touch once 2
    // to 4 is deleted, and become 0 to 4.
    QStringList types;
    for (const ComposerTextEntity &e : std::as_const(m_entities)) {
        if (!types.contains(e.type))
            types.append(e.type);
    }
    for (const QString &type : std::as_const(types))
        mergeEntities(type);
}

void EmojiTextEditingController::mergeEntities(const QString &type)
{
    QList<ComposerTextEntity> ofType;
    QList<ComposerTextEntity> others;
    for (const ComposerTextEntity &e : std::as_const(m_entities))
        (e.type == type ? ofType : others).append(e);
    // Sorting by start lets the loop compare with the last merged entity alone. Touching ranges
    // join as well as overlapping ones.
    std::stable_sort(ofType.begin(), ofType.end(),
                     [](const ComposerTextEntity &l, const ComposerTextEntity &r) { return l.start < r.start; });
    QList<ComposerTextEntity> merged;
    for (const ComposerTextEntity &e : std::as_const(ofType)) {
        // Links join only when they lead to the same place.
        if (!merged.isEmpty() && e.start <= merged.last().start + merged.last().length && e.url == merged.last().url) {
            ComposerTextEntity &last = merged.last();
            // The larger end wins, so an entity nested in a longer one does not shorten it.
            last.length = std::max(last.start + last.length, e.start + e.length) - last.start;
        } else {
            merged.append(e);
        }
    }
    m_entities = others + merged;
}

void EmojiTextEditingController::removeFormat(const QString &type, int a, int b)
{
    QList<ComposerTextEntity> next;
    for (const ComposerTextEntity &e : std::as_const(m_entities)) {
        const int end = e.start + e.length;
        if (e.type != type || e.start >= b || end <= a) {
            next.append(e);
            continue;
        }
        // An entity reaching past both sides leaves two pieces, each keeping its address.
        if (e.start < a)
            next.append({e.start, a - e.start, type, e.url});
        if (end > b)
            next.append({b, end - b, type, e.url});
    }
    m_entities = next;
}

bool EmojiTextEditingController::rangeFullyCovered(const QString &type, int a, int b) const
{
    QList<std::pair<int, int>> clipped;
    for (const ComposerTextEntity &e : m_entities) {
        if (e.type == type && e.start < b && e.start + e.length > a)
            clipped.append({std::max(e.start, a), std::min(e.start + e.length, b)});
    }
    // Sweeps the clipped pieces from left to right. For 2 to 8, pieces 2 to 5 and 5 to 8 move the
    // cursor to 8 and cover it; if the second began at 6, the gap at 5 would give false.
    std::sort(clipped.begin(), clipped.end());
    int cursor = a;
    for (const auto &[start, end] : std::as_const(clipped)) {
        if (cursor < start)
            return false;
        cursor = std::max(cursor, end);
        if (cursor >= b)
            return true;
    }
    return false;
}

QList<ComposerTextEntity> EmojiTextEditingController::validEntities() const
{
    const int size = int(m_text.size());
    QList<ComposerTextEntity> valid;
    for (const ComposerTextEntity &e : m_entities) {
        if (e.start >= 0 && e.length > 0 && e.start < size && e.start + e.length <= size)
            valid.append(e);
    }
    // At an equal start the longer entity comes first, so an enclosing format precedes the one
    // inside it.
    std::stable_sort(valid.begin(), valid.end(), [](const ComposerTextEntity &l, const ComposerTextEntity &r) {
        return l.start != r.start ? l.start < r.start : l.length > r.length;
    });
    return valid;
}

std::optional<EmojiTextEditingController::Placeholder> EmojiTextEditingController::placeholder(char16_t code) const
{
    const auto it = m_placeholders.constFind(code);
    if (it == m_placeholders.cend())
        return std::nullopt;
    return *it;
}

std::optional<char16_t> EmojiTextEditingController::placeholderOfId(qint64 id) const
{
    const auto it = m_placeholderOfId.constFind(id);
    if (it == m_placeholderOfId.cend())
        return std::nullopt;
    return *it;
}

FormattedTextPayload EmojiTextEditingController::toFormatted() const
{
    const int size = int(m_text.size());
    // Maps a position in the field to one in the output, with an extra entry for an entity that
    // ends at the end of the text. For "a", a placeholder with the fallback 🙂 (2 units) and "b" it
    // holds 0, 1, 3, 4, so bold over 0 to 3 becomes 0 to 4.
    QList<int> offsets(size + 1);
    FormattedTextPayload out;
    out.text.reserve(size);
    int pos = 0;
    for (int i = 0; i < size; ++i) {
        offsets[i] = pos;
        const QChar unit = m_text.at(i);
        const auto it = m_placeholders.constFind(unit.unicode());
        if (it != m_placeholders.cend()) {
            const int length = int(it->fallback.size());
            // The id is written as a string, the form TDLib's JSON interface uses for 64-bit
            // integers.
            QJsonObject type{{QStringLiteral("@type"), QStringLiteral("textEntityTypeCustomEmoji")},
                             {QStringLiteral("custom_emoji_id"), QString::number(it->id)}};
            out.entities.append(QJsonObject{{QStringLiteral("@type"), QStringLiteral("textEntity")},
                                            {QStringLiteral("offset"), pos},
                                            {QStringLiteral("length"), length},
                                            {QStringLiteral("type"), type}});
            out.text.append(it->fallback);
            pos += length;
        } else {
            out.text.append(unit);
            ++pos;
        }
    }
    offsets[size] = pos;
    for (const ComposerTextEntity &e : validEntities()) {
        const int s = offsets.at(e.start);
        const int end = offsets.at(e.start + e.length);
        if (end <= s)
            continue;
        QJsonObject entity = textEntityObject(s, end - s, e.type);
        if (e.type == kTextUrl) {
            // toObject returns a copy, so the type with its address has to be put back into the
            // entity.
            QJsonObject type = entity.value(QStringLiteral("type")).toObject();
            type.insert(QStringLiteral("url"), e.url);
            entity.insert(QStringLiteral("type"), type);
        }
        out.entities.append(entity);
    }
    return out;
}
