#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppLockController;

// The gate around the app's content: forwards the application's state changes to the app
// lock (it locks when the app becomes inactive or suspended) and says when the PIN pad
// covers the content.
class AppLockGateState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The lock is on and locked: the pad covers everything.
    Q_PROPERTY(bool padShown READ padShown NOTIFY changed)
public:
    explicit AppLockGateState(QObject *parent = nullptr);

    // Default: the shared controller.
    void setController(AppLockController *controller);
    bool padShown() const;

signals:
    void changed();

private:
    AppLockController &controller() const;

    QPointer<AppLockController> m_controller;
    QMetaObject::Connection m_connection;
};
