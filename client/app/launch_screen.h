#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QQuickWindow>

// The launch screen: the window shows only its background until the splash view has
// drawn its first frame. Only the splash view releases it.
class LaunchScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // True until the first frame of the splash view is on screen.
    Q_PROPERTY(bool held READ isHeld NOTIFY heldChanged)
public:
    static LaunchScreen &shared();
    static LaunchScreen *create(class QQmlEngine *, class QJSEngine *);

    bool isHeld() const { return m_held; }
    void hold();

    // Releases the launch screen once the window has drawn its next frame.
    Q_INVOKABLE void releaseAfterFrame(QQuickWindow *window);

signals:
    void heldChanged();
    void released();

private:
    explicit LaunchScreen(QObject *parent = nullptr) : QObject(parent) {}
    void release();

    QPointer<QQuickWindow> m_window;
    bool m_held = false;
    bool m_releasePending = false;
};
