/*
 * Keeps the toasts of each window as rows of a list model and moves them along with timers. A
 * toast is appended at 0 ms, marked as leaving at 1620 ms and removed at 1840 ms. The free
 * showToast finds the centre through a map from window to centre, which setWindow fills.
 */
#include "toast.h"

#include "l10n/app_strings.h"

#include <QHash>
#include <QQuickWindow>
#include <QTimer>

namespace {
// A later centre for the same window replaces the earlier entry, so a centre removes an entry only
// while it is still its own.
QHash<QQuickWindow *, ToastCenter *> &centers()
{
    static QHash<QQuickWindow *, ToastCenter *> map;
    return map;
}
} // namespace

ToastCenter::ToastCenter(QObject *parent) : QAbstractListModel(parent) {}

ToastCenter::~ToastCenter()
{
    if (m_window && centers().value(m_window) == this)
        centers().remove(m_window);
}

ToastCenter *ToastCenter::forWindow(QQuickWindow *window) { return window ? centers().value(window) : nullptr; }

void ToastCenter::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window && centers().value(m_window) == this)
        centers().remove(m_window);
    m_window = window;
    if (window)
        centers().insert(window, this);
    emit windowChanged();
}

int ToastCenter::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant ToastCenter::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case MessageRole:
    case Qt::DisplayRole:
        return entry.message;
    case LeavingRole:
        return entry.leaving;
    case ToastIdRole:
        return entry.id;
    }
    return {};
}

QHash<int, QByteArray> ToastCenter::roleNames() const
{
    return {{MessageRole, "message"}, {LeavingRole, "leaving"}, {ToastIdRole, "toastId"}};
}

void ToastCenter::showToast(const QString &key) { showToastOverlay(AppStrings::t(key)); }

void ToastCenter::showToastOverlay(const QString &text)
{
    // The id stays fixed while row numbers shift as older toasts go, so the timers carry the id.
    const int id = m_nextId++;
    const int row = static_cast<int>(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append({id, text, false});
    endInsertRows();
    // The timers belong to this overlay: when it goes away, so do they.
    QTimer::singleShot(kSlideMs + kHoldMs, this, [this, id] { startLeaving(id); });
}

int ToastCenter::rowOf(int id) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            return i;
    }
    return -1;
}

// Marks the row so that the view can slide it out; the row itself must stay until finish runs, one
// slide later.
void ToastCenter::startLeaving(int id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_entries[row].leaving = true;
    emit dataChanged(index(row), index(row), {LeavingRole});
    QTimer::singleShot(kSlideMs, this, [this, id] { finish(id); });
}

void ToastCenter::finish(int id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    // The removal must sit between the begin and end calls to keep attached views in step.
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    emit toastDone(id);
}

void showToast(QQuickItem *context, const QString &key)
{
    // Without an item, a window or a centre, the toast is dropped silently.
    if (ToastCenter *center = ToastCenter::forWindow(context ? context->window() : nullptr))
        center->showToast(key);
}
