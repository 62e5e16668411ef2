#pragma once

#include "miniapp/mini_app_page_view_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Tells the page when the user presses or types in its web view. It watches the window's own
// input events, which a page's script cannot make, so that the page's links answer the user.
class MiniAppInputWatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The web view whose presses and keys count.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    // The page told about them.
    Q_PROPERTY(MiniAppPageViewModel *page READ page WRITE setPage NOTIFY pageChanged)

public:
    using QObject::QObject;
    ~MiniAppInputWatcher() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    MiniAppPageViewModel *page() const { return m_page; }
    void setPage(MiniAppPageViewModel *page);

signals:
    void targetChanged();
    void pageChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    bool inTarget(QPointF scenePosition) const;
    bool targetHasFocus() const;

    QPointer<QQuickItem> m_target;
    QPointer<MiniAppPageViewModel> m_page;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowChanged;
};
