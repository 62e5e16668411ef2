/*
 * Connects the application's state changes to the app lock and tells the page when to cover its
 * content. The controller is looked up on each use, so one set later also receives the state
 * changes.
 */
#include "app_lock_gate_state.h"

#include "app_lock_controller.h"

#include <QGuiApplication>

AppLockGateState::AppLockGateState(QObject *parent) : QObject(parent)
{
    setController(nullptr);
    // Without a QGuiApplication instance the cast gives null and no state changes are forwarded.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { controller().onLifecycle(state); });
}

void AppLockGateState::setController(AppLockController *controller)
{
    disconnect(m_connection);
    m_controller = controller;
    m_connection = connect(&this->controller(), &AppLockController::changed, this, &AppLockGateState::changed);
    emit changed();
}

AppLockController &AppLockGateState::controller() const
{
    return m_controller ? *m_controller : AppLockController::shared();
}

bool AppLockGateState::padShown() const { return controller().enabled() && controller().locked(); }
