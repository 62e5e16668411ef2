/*
 * Holds the cards of the admin log as a flat list model for QML. A load replaces the list through
 * setEvents, and nameActor then fills in names and photos that arrive later, touching just the
 * rows that differ.
 */
#include "admin_log_events.h"

int AdminLogEvents::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_events.size()); }

QVariant AdminLogEvents::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AdminLogEvent &e = m_events.at(index.row());
    switch (role) {
    case EventIdRole:
        return e.eventId;
    case DateRole:
        return e.date;
    case ActorNameRole:
    case Qt::DisplayRole:
        return e.actorName;
    case ActorPhotoFileIdRole:
        return e.actorPhotoFileId;
    case ActionRole:
        return e.action;
    default:
        return {};
    }
}

QHash<int, QByteArray> AdminLogEvents::roleNames() const
{
    return {{EventIdRole, "eventId"},
            {DateRole, "date"},
            {ActorNameRole, "actorName"},
            {ActorPhotoFileIdRole, "actorPhotoFileId"},
            {ActionRole, "action"}};
}

void AdminLogEvents::setEvents(const QList<AdminLogEvent> &events)
{
    // A refresh that reads the same cards causes no reset, so views keep their rows.
    if (events == m_events)
        return;
    beginResetModel();
    m_events = events;
    endResetModel();
}

void AdminLogEvents::nameActor(qint64 userId, const QString &name, qint64 photoFileId)
{
    for (int i = 0; i < m_events.size(); ++i) {
        AdminLogEvent &e = m_events[i];
        // One user can own several cards, so the loop goes on after a hit; rows that already have
        // this name and photo send no signal.
        if (e.actorUserId != userId || (e.actorName == name && e.actorPhotoFileId == photoFileId))
            continue;
        e.actorName = name;
        e.actorPhotoFileId = photoFileId;
        emit dataChanged(index(i), index(i), {ActorNameRole, ActorPhotoFileIdRole});
    }
}
