#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSGRendererInterface>
#include <QString>

class QQuickItem;
class QQuickWindow;
class QWindow;

// What one window can afford to draw and whether anybody sees it: made on first use as a
// child of the window and shared by every view in it. Effects that need offscreen passes
// (blurs, layers) are left out when the scene graph draws in software or through a software
// OpenGL rasterizer; animations run only while the window is shown.
class WindowSceneState : public QObject {
    Q_OBJECT
public:
    // The window's state (made now when it has none); nullptr for no window.
    static WindowSceneState *of(QQuickWindow *window);

    QQuickWindow *window() const { return m_window; }
    // Costly effects are left out.
    bool cheapEffects() const { return m_cheapEffects; }
    // The window is visible, exposed and not minimized.
    bool shown() const { return m_shown; }
    // Shown and the active window of the application.
    bool active() const { return m_active; }

    // Items that hide what lies under them (sheets over the content), latest on top.
    void setCover(QQuickItem *item, bool covers);
    // Whether the item lies wholly under a cover that is above it: one it is not inside of,
    // opened after every cover it is inside of.
    bool covers(const QQuickItem *item) const;

    // The OpenGL renderer string the scene graph reported, empty before or without OpenGL.
    static QString glRenderer();
    // Whether a GL_RENDERER string names a rasterizer that draws on the processor.
    static bool isSoftwareRasterizer(const QString &renderer);
    // Records the renderer of the process's OpenGL (any thread); every window follows.
    static void noteGlRenderer(const QString &renderer);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowSceneState(QQuickWindow *window);
    void refresh();

    QPointer<QQuickWindow> m_window;
    // The same window as a plain window, and its graphics interface, both taken while it is
    // whole: its visibility still changes while ~QWindow runs, after the Quick part is gone.
    QWindow *m_base = nullptr;
    QSGRendererInterface::GraphicsApi m_api = QSGRendererInterface::Unknown;
    QList<QPointer<QQuickItem>> m_covers;
    bool m_cheapEffects = true;
    bool m_shown = false;
    bool m_active = false;
};

// The attached properties of WindowScene: the state of the window the item is in, followed
// as the item moves between windows; false everywhere while it is in none.
class WindowSceneAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // Blurs, layers and other offscreen passes are left out (software drawing).
    Q_PROPERTY(bool cheapEffects READ cheapEffects NOTIFY changed)
    // The window is visible, exposed and not minimized.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The window is shown and active.
    Q_PROPERTY(bool active READ active NOTIFY changed)
    // The item can be seen: visible in a shown window, and some of it inside the window and
    // every clipping item above it. Checked again at each frame the window draws, since only
    // a change on screen can change it.
    Q_PROPERTY(bool seen READ seen NOTIFY seenChanged)
    // The item hides what lies under it (an opened sheet): players under it pause.
    Q_PROPERTY(bool covers READ covers WRITE setCovers NOTIFY coversChanged)

public:
    explicit WindowSceneAttached(QObject *attachee);

    bool cheapEffects() const;
    bool shown() const { return m_state && m_state->shown(); }
    bool active() const { return m_state && m_state->active(); }
    bool seen() const;
    bool covers() const { return m_covers; }
    void setCovers(bool covers);

    // Whether some of the item lies inside its window and every clipping ancestor.
    static bool insideWindow(const QQuickItem *item);

signals:
    void changed();
    void seenChanged();
    void coversChanged();

private:
    void follow(QQuickWindow *window);
    void updateSeen();

    QPointer<QQuickItem> m_item;
    QPointer<WindowSceneState> m_state;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_frames;
    mutable bool m_tracksSeen = false;
    bool m_covers = false;
    bool m_seen = false;
};

// `WindowScene.cheapEffects`, `WindowScene.shown`, `WindowScene.active` on any item.
class WindowScene : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WindowScene is an attached property")
    QML_ATTACHED(WindowSceneAttached)
public:
    static WindowSceneAttached *qmlAttachedProperties(QObject *object) { return new WindowSceneAttached(object); }
};
