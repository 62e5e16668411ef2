#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class CleanModeController;
class GhostModeController;

// The feature page's two switches: clean mode (an introduction confirmed once) and ghost
// mode (confirmed each time it goes on, with a toast after).
class FeatureSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cleanMode READ cleanMode NOTIFY changed)
    Q_PROPERTY(bool ghostMode READ ghostMode NOTIFY changed)
    // The page, for its toasts and confirmations.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    explicit FeatureSettingsState(QObject *parent = nullptr);

    // Defaults: the shared controllers, the page's prompts.
    void setControllers(CleanModeController *clean, GhostModeController *ghost);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    bool cleanMode() const;
    bool ghostMode() const;
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    Q_INVOKABLE void setCleanMode(bool value);
    Q_INVOKABLE void setGhostMode(bool value);

signals:
    void changed();
    void pageChanged();

private:
    CleanModeController &clean() const;
    GhostModeController &ghost() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<> switchClean(bool value);
    QCoro::Task<> switchGhost(bool value);

    QPointer<CleanModeController> m_clean;
    QPointer<GhostModeController> m_ghost;
    QList<QMetaObject::Connection> m_connections;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
};
