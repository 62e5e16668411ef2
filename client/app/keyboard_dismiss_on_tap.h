#pragma once

#include <QObject>

class QQuickWindow;

// Watches a window's presses without taking them: a press outside the item that has the
// keyboard focus takes the focus from it (and the on-screen keyboard with it); a press
// inside it changes nothing.
class KeyboardDismissOnTap : public QObject {
    Q_OBJECT
public:
    // Installs the watcher on the window; it lives as long as the window.
    static void install(QQuickWindow &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardDismissOnTap(QQuickWindow &window);
    void pressedAt(const QPointF &scenePosition);

    QQuickWindow &m_window;
};
