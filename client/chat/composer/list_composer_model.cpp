/*
 * Keeps the title and rows of a poll or checklist page and works out when the page may be sent.
 * Edits arrive through setTitle, setEntry (also behind setData), add and remove; each stores its
 * change, announces it and then calls refresh, which recomputes the cached duplicate rows and send
 * state. send relies on that cached state, so a new kind of edit must call refresh too. send and
 * close both end in the finished signal, and m_finished lets only the first of them emit it.
 */
#include "list_composer_model.h"

#include "l10n/app_strings.h"

namespace {

QString text(const char *key) { return AppStrings::t(QString::fromLatin1(key)); }

} // namespace

ListComposerModel::ListComposerModel(Kind kind, QObject *parent) : QAbstractListModel(parent), m_kind(kind)
{
    // A poll opens with two blank rows and a checklist with one. canRemove compares against the
    // same minimum, so the count does not fall below it later.
    for (int i = 0; i < minimum(); ++i)
        m_entries.append(QString());
}

// The list is flat: a valid parent is a row, and rows have no children.
int ListComposerModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ListComposerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case TextRole:
        return m_entries.at(index.row());
    case HintRole:
        // Hints count from 1, so row 0 gets "1". The text depends on the row number, which is why
        // remove has to announce HintRole for the rows that move up.
        return AppStrings::t(m_kind == Kind::poll ? QStringLiteral("pollComposerOptionLabel")
                                                  : QStringLiteral("checklistComposerTaskLabel"),
                             {{QStringLiteral("value1"), QString::number(index.row() + 1)}});
    case DuplicateRole:
        // Reads the list cached by refresh, so painting a row does not compare all entries again.
        return m_duplicates.contains(index.row());
    default:
        return {};
    }
}

bool ListComposerModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != TextRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    setEntry(index.row(), value.toString());
    return true;
}

QHash<int, QByteArray> ListComposerModel::roleNames() const
{
    return {{TextRole, "text"}, {HintRole, "hint"}, {DuplicateRole, "duplicate"}};
}

QString ListComposerModel::pageTitle() const
{
    return text(m_kind == Kind::poll ? "pollComposerCreatePollTitle" : "checklistComposerNewChecklistTitle");
}

QString ListComposerModel::titleHint() const
{
    return text(m_kind == Kind::poll ? "pollComposerQuestionRequired" : "checklistComposerTitleLabel");
}

QString ListComposerModel::addLabel() const
{
    return text(m_kind == Kind::poll ? "pollComposerAddOption" : "checklistComposerAddTask");
}

QString ListComposerModel::note() const
{
    return text(m_kind == Kind::poll ? "pollComposerSingleChoiceLimitHint" : "checklistComposerPremiumLimitHint");
}

QString ListComposerModel::problem() const
{
    return m_duplicates.isEmpty() ? QString() : text("pollComposerDuplicateOption");
}

void ListComposerModel::setTitle(const QString &title)
{
    // The field is one line for a checklist: pasted line breaks become spaces.
    QString kept = m_kind == Kind::checklist ? QString(title).replace(u'\n', u' ') : title;
    // The line break replacement swaps one character for one, so it does not change what the limit
    // cuts off. The limit counts UTF-16 units.
    kept.truncate(titleLengthMax());
    if (m_title == kept)
        return;
    m_title = kept;
    emit titleChanged();
    refresh();
}

QStringList ListComposerModel::filledEntries() const
{
    QStringList out;
    for (const QString &entry : m_entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

// Compares trimmed texts with case and leaves the first occurrence unmarked. For "Yes", " Yes ",
// "" and "yes" the result is row 1 alone: blanks are skipped and "yes" differs from "Yes".
QList<int> ListComposerModel::duplicateRows() const
{
    // The service refuses a poll with two equal options, so the page does not send one.
    QList<int> out;
    if (m_kind != Kind::poll)
        return out;
    QStringList seen;
    for (int i = 0; i < count(); ++i) {
        const QString trimmed = m_entries.at(i).trimmed();
        if (trimmed.isEmpty())
            continue;
        if (seen.contains(trimmed))
            out.append(i);
        else
            seen.append(trimmed);
    }
    return out;
}

bool ListComposerModel::canSend() const { return m_canSend; }

void ListComposerModel::refresh()
{
    const QList<int> duplicates = duplicateRows();
    // Must be read before m_duplicates is overwritten below, as it compares the old state with the
    // new one.
    const bool problemMoved = duplicates.isEmpty() != m_duplicates.isEmpty();
    if (duplicates != m_duplicates) {
        // Rows that gained the mark and rows that lost it both have to repaint, hence the new and
        // the old list together.
        const QList<int> touched = duplicates + m_duplicates;
        m_duplicates = duplicates;
        for (int row : touched)
            emit dataChanged(index(row), index(row), {DuplicateRole});
    }
    // Blank rows do not block sending, they just do not count: a titled poll with "A", "" and "B"
    // has two filled entries and passes. m_duplicates has to be up to date by now, so this comes
    // after the block above.
    const bool can = !m_title.trimmed().isEmpty() && filledEntries().size() >= minimum() && m_duplicates.isEmpty();
    // problem shares the canSendChanged signal, so a change in it must go out even when the send
    // state stays the same. With "A" and a blank row, typing "A" into the second leaves canSend
    // false but makes problem appear.
    if (can == m_canSend && !problemMoved)
        return;
    m_canSend = can;
    emit canSendChanged();
}

void ListComposerModel::setEntry(int index, const QString &value)
{
    if (index < 0 || index >= count())
        return;
    QString kept = QString(value).replace(u'\n', u' ');
    kept.truncate(entryLengthMax());
    if (m_entries.at(index) == kept)
        return;
    m_entries[index] = kept;
    emit dataChanged(this->index(index), this->index(index), {TextRole});
    refresh();
}

void ListComposerModel::add()
{
    if (!canAdd() || m_finished)
        return;
    // count() is still the old size here, which is the index the new row will get. The begin and
    // end calls must enclose the append so that views stay in step with the list.
    beginInsertRows({}, count(), count());
    m_entries.append(QString());
    endInsertRows();
    emit countChanged();
    refresh();
    // Comes last, so that the row exists and the count is announced before a listener moves the
    // focus to it.
    emit added(count() - 1);
}

void ListComposerModel::remove(int index)
{
    if (!canRemove() || index < 0 || index >= count() || m_finished)
        return;
    beginRemoveRows({}, index, index);
    m_entries.removeAt(index);
    endRemoveRows();
    // The hints of the following rows renumber.
    if (index < count())
        emit dataChanged(this->index(index), this->index(count() - 1), {HintRole});
    emit countChanged();
    refresh();
}

void ListComposerModel::send()
{
    if (!m_canSend || m_finished)
        return;
    // Set before the signal, so that a handler which calls close or send in response returns at
    // once instead of answering twice.
    m_finished = true;
    // Trimming happens only on the way out; m_title keeps the spaces the user is still typing.
    emit finished(true, m_title.trimmed(), filledEntries());
}

void ListComposerModel::close()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(false, {}, {});
}
