/*
 * Keeps an editor's text within a limit counted in user-perceived characters, not UTF-16 units.
 * setText() and setMaxLength() both cut through limited(), which, like the counter, gets its
 * character positions from characterEnds().
 */
#include "one_field_editor_state.h"

#include <QTextBoundaryFinder>

OneFieldEditorState::OneFieldEditorState(QObject *parent) : QObject(parent) {}

namespace {

bool isRegionalIndicator(const QString &text, qsizetype from, qsizetype to)
{
    // A regional indicator takes two UTF-16 units, a surrogate pair, so a segment of another
    // length cannot be a single one.
    if (to - from != 2 || !text.at(from).isHighSurrogate())
        return false;
    const char32_t c = QChar::surrogateToUcs4(text.at(from), text.at(from + 1));
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The ends of the user-perceived characters, the last ending at max (0: all). Two regional
// indicators make one flag, which the boundary finder of this Qt splits.
QList<qsizetype> characterEnds(const QString &text, int max)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    bool openFlag = false;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        const bool indicator = isRegionalIndicator(text, start, next);
        // The second half of a flag moves the last end instead of adding one: "a" and a flag have
        // the boundaries 1, 3, 5 and the ends 1, 5. This branch skips the limit check, so a flag
        // in the last allowed place stays whole.
        if (indicator && openFlag) {
            ends.last() = next;
            openFlag = false;
        } else {
            if (max > 0 && ends.size() == max)
                break;
            ends << next;
            openFlag = indicator;
        }
        start = next;
    }
    return ends;
}

} // namespace

int OneFieldEditorState::characterCount(const QString &text) { return int(characterEnds(text, 0).size()); }

QString OneFieldEditorState::limited(const QString &text, int max)
{
    if (max <= 0)
        return text;
    const QList<qsizetype> ends = characterEnds(text, max);
    // "abcd" with max 3 gives the ends 1, 2, 3 and so "abc". The list is not empty when last() is
    // called, as max is at least 1.
    return ends.size() < max ? text : text.left(ends.last());
}

void OneFieldEditorState::setText(const QString &text)
{
    const QString kept = limited(text, m_max);
    if (kept == m_text) {
        // The field still shows what was refused; tell it to take the kept text back.
        if (kept != text)
            emit textChanged();
        return;
    }
    m_text = kept;
    emit textChanged();
    emit counterChanged();
}

void OneFieldEditorState::setMaxLength(int max)
{
    max = std::max(0, max);
    if (max == m_max)
        return;
    m_max = max;
    emit maxLengthChanged();
    // Cuts the present text to the new limit, so m_max has to be set before. The counter signal
    // follows even if the text stays, because the counter also shows the limit.
    setText(m_text);
    emit counterChanged();
}

QString OneFieldEditorState::counterText() const
{
    if (m_max <= 0)
        return QString();
    return QStringLiteral("%1/%2").arg(characterCount(m_text)).arg(m_max);
}
