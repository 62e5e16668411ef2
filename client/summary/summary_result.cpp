/*
 * Turns a model reply, a cached value or a JSON object into one SummaryResult, and turns that back
 * into JSON or shareable text. A reply goes through parse(), which sorts its lines by three
 * patterns; a cached value goes through fromCachePayload(), which hands an object to fromJson()
 * and a string to parse(). Whatever content they find enters through the four-argument
 * constructor, so its cleaning covers both routes. hasTodo() is the one test of whether a to-do
 * counts, for the structure check and the share text alike.
 */
#include "summary_result.h"

#include "platform/app_errors.h"
#include "tdlib/td_json_safe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The expression is compiled on the first call and shared afterwards. It needs at least one
// character after the colon, so a bare "Title:" does not match and leaves an earlier title in
// place.
const QRegularExpression &titleLine()
{
    static const QRegularExpression re(QStringLiteral("^(?:title|标题|標題)\\s*[:：]\\s*(.+)$"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &todoLine()
{
    static const QRegularExpression re(QStringLiteral("^(?:todo|待办|待辦|action)\\s*[:：]\\s*(.+)$"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &bulletLine()
{
    // The marker is one dash, star or dot, or digits followed by a point, bracket or ideographic
    // comma. "12) Ship it" captures "Ship it"; the space after the marker is optional.
    static const QRegularExpression re(QStringLiteral("^(?:[-*•]|\\d+[.)、])\\s*(.+)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString textField(const QJsonObject &json, const QString &key)
{
    // Absent and null both read as empty text, so a partial object is accepted; a number, list or
    // object under the key throws.
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw TypeError(QStringLiteral("The summary's \"%1\" is not a text").arg(key));
    return value.toString().trimmed();
}

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        // Lists and objects become compact JSON, so a nested bullet such as [1, 2] is kept as the
        // text "[1,2]".
        return QString::fromUtf8((value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                                     .toJson(QJsonDocument::Compact));
    }
}

} // namespace

// The reply is outside text: it never carries direction controls that reorder what is shown.
SummaryResult::SummaryResult(QString title, QStringList bullets, QString todo, QString raw)
    : m_title(TdText::name(std::move(title))),
      m_bullets(std::move(bullets)),
      m_todo(TdText::name(std::move(todo))),
      m_raw(TdText::name(std::move(raw)))
{
    for (QString &bullet : m_bullets)
        bullet = TdText::name(std::move(bullet));
}

bool SummaryResult::hasTodo() const
{
    // The comparison ignores case and outer spaces: " None " counts as no to-do, while m_todo
    // itself keeps its text.
    const QString t = m_todo.trimmed().toLower();
    return !t.isEmpty() && t != u"none" && t != u"无" && t != u"n/a";
}

// m_raw is left out on purpose of the test: a result that holds only raw text is not structured,
// which fromCachePayload() relies on.
bool SummaryResult::hasStructured() const { return !m_title.trimmed().isEmpty() || !m_bullets.isEmpty() || hasTodo(); }

SummaryResult SummaryResult::parse(const QString &reply)
{
    const QString trimmed = reply.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString title;
    QString todo;
    QStringList bullets;
    for (QString line : trimmed.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The patterns are anchored at the line's start, so "- Title: x" is a bullet, not a title.
        // A repeated title or to-do line replaces the earlier one. A line that fits no pattern is
        // skipped here but stays in the raw text.
        if (const QRegularExpressionMatch m = titleLine().match(line); m.hasMatch()) {
            title = m.captured(1).trimmed();
        } else if (const QRegularExpressionMatch t = todoLine().match(line); t.hasMatch()) {
            todo = t.captured(1).trimmed();
        } else if (const QRegularExpressionMatch b = bulletLine().match(line); b.hasMatch()) {
            const QString text = b.captured(1).trimmed();
            if (!text.isEmpty())
                bullets.append(text);
        }
    }
    // With nothing recognised, the whole reply survives as raw text, which the share text and the
    // image fall back to.
    if (title.isEmpty() && bullets.isEmpty() && todo.isEmpty())
        return SummaryResult({}, {}, {}, trimmed);
    // Bullets past the fifth are dropped from the list only; a reply with three keeps all three,
    // since mid() stops at the end.
    return SummaryResult(title, bullets.mid(0, 5), todo, trimmed);
}

SummaryResult SummaryResult::fromJson(const QJsonObject &json)
{
    QStringList bullets;
    // A missing or non-list "bullets" gives an empty list without throwing. The entries are not
    // cut to five here.
    const QJsonValue list = json.value(QStringLiteral("bullets"));
    if (list.isArray()) {
        for (const QJsonValue &item : list.toArray()) {
            const QString text = valueText(item).trimmed();
            if (!text.isEmpty())
                bullets.append(text);
        }
    }
    return SummaryResult(textField(json, QStringLiteral("title")), bullets, textField(json, QStringLiteral("todo")),
                         textField(json, QStringLiteral("raw")));
}

std::optional<SummaryResult> SummaryResult::fromCachePayload(const QJsonValue &value)
{
    // A wrongly typed text field inside the object throws out of this method; a value that is
    // neither object nor string, or a blank string, gives nullopt.
    if (value.isObject())
        return fromJson(value.toObject());
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const SummaryResult parsed = parse(text);
    if (!parsed.hasStructured())
        return SummaryResult({}, {}, {}, text);
    return parsed;
}

QJsonObject SummaryResult::toJson() const
{
    // These four keys are the ones fromJson() reads; renaming one side alone would lose the field
    // on the next load.
    return {{QStringLiteral("title"), m_title},
            {QStringLiteral("bullets"), QJsonArray::fromStringList(m_bullets)},
            {QStringLiteral("todo"), m_todo},
            {QStringLiteral("raw"), m_raw}};
}

SummaryResult SummaryResult::shownParts() const
{
    return SummaryResult(m_title, m_bullets, m_todo, m_bullets.isEmpty() ? m_raw : QString());
}

QString SummaryResult::formatShareText(const QString &chatTitle, const QString &footer, const QString &rangeLabel) const
{
    const QString chat = chatTitle.trimmed();
    const QString range = rangeLabel.trimmed();
    QString out;
    const auto line = [&out](const QString &text) { out += text + u'\n'; };
    QString head = m_title.trimmed();
    // The heading falls back from the title to the chat's name, then to a fixed word, so the text
    // never starts with a blank line.
    if (head.isEmpty())
        head = chat.isEmpty() ? QStringLiteral("Summary") : chat;
    line(head);
    if (!chat.isEmpty() || !range.isEmpty()) {
        QStringList parts;
        if (!chat.isEmpty())
            parts << chat;
        if (!range.isEmpty())
            parts << range;
        line(parts.join(QStringLiteral(" · ")));
    }
    line({});
    if (!m_bullets.isEmpty()) {
        for (qsizetype i = 0; i < m_bullets.size(); ++i)
            line(QString::number(i + 1) + QStringLiteral(". ") + m_bullets[i]);
    } else if (!m_raw.trimmed().isEmpty()) {
        line(m_raw.trimmed());
    }
    if (hasTodo()) {
        line({});
        line(QStringLiteral("→ ") + m_todo);
    }
    if (!footer.trimmed().isEmpty()) {
        line({});
        line(footer.trimmed());
    }
    // Each piece ends with a line break, and a summary without a body also leaves the blank
    // separator line; this trims both.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}

namespace SummaryTimeRanges {

QString name(SummaryTimeRange range)
{
    switch (range) {
    case SummaryTimeRange::hours24:
        return QStringLiteral("hours24");
    case SummaryTimeRange::days7:
        return QStringLiteral("days7");
    case SummaryTimeRange::recent80:
        return QStringLiteral("recent80");
    }
    return {};
}

} // namespace SummaryTimeRanges
