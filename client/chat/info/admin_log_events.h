#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

// One card of the admin event log.
struct AdminLogEvent {
    qint64 eventId = 0;
    qint64 date = 0;
    // The acting user; 0 when the event names none (or a chat).
    qint64 actorUserId = 0;
    QString actorName;
    qint64 actorPhotoFileId = 0;
    // The action's text as the page shows it.
    QString action;
    bool operator==(const AdminLogEvent &) const = default;
};

// The events of the log, newest first as TDLib lists them; keyed by event id. Actors named
// later change their rows only.
class AdminLogEvents : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Events come from an admin log view model")
public:
    enum Role { EventIdRole = Qt::UserRole + 1, DateRole, ActorNameRole, ActorPhotoFileIdRole, ActionRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AdminLogEvent> &events() const { return m_events; }
    // A new load: a new source.
    void setEvents(const QList<AdminLogEvent> &events);
    // The actor's name and photo on every row of the user.
    void nameActor(qint64 userId, const QString &name, qint64 photoFileId);

private:
    QList<AdminLogEvent> m_events;
};
