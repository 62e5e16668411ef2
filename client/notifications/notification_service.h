#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

// The desktop's notification service as the notification controller uses it.
class NotificationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows one notification whose click opens something; answers the service's id for it.
    // Throws std::runtime_error with the service's error when it is not shown.
    virtual QCoro::Task<quint32> show(QString title, QString body) = 0;

signals:
    // The user clicked the notification with this id.
    void activated(quint32 id);
    // The notification with this id went away.
    void closed(quint32 id);
};
