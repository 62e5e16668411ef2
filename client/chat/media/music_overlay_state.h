#pragma once

#include "music_player_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// The drag state of the floating music player: its shift, its height above the window's
// bottom, and what a release does (spring back, close, shrink to the small player, open the
// full player). Survives the overlay's rebuilds.
class MusicOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The player it drives; the app's one player by default.
    Q_PROPERTY(MusicPlayerController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY geometryChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY geometryChanged)
    // Horizontal shift; negative to the left.
    Q_PROPERTY(double dragOffset READ dragOffset NOTIFY stateChanged)
    // Distance from the bottom of the window.
    Q_PROPERTY(double bottomOffset READ bottomOffset NOTIFY stateChanged)
    // A drag is running: positions change without animation.
    Q_PROPERTY(bool dragging READ dragging NOTIFY stateChanged)
    // The full player slides out to close, in red.
    Q_PROPERTY(bool closing READ closing NOTIFY stateChanged)
    // Strength 0..1 of the red close strip under the full player.
    Q_PROPERTY(double closeHint READ closeHint NOTIFY stateChanged)

public:
    static constexpr int kSettleMs = 180;
    static constexpr int kAnimationMs = 220;
    static constexpr double kMinFreeHeight = 150;

    explicit MusicOverlayState(QObject *parent = nullptr);

    MusicPlayerController *controller() const;
    void setController(MusicPlayerController *controller);
    double windowWidth() const { return m_width; }
    void setWindowWidth(double width);
    double windowHeight() const { return m_height; }
    void setWindowHeight(double height);
    double dragOffset() const { return m_dragOffset; }
    double bottomOffset() const { return m_bottomOffset; }
    bool dragging() const { return m_dragging; }
    bool closing() const { return m_closing; }
    double closeHint() const;

    // A move of the pointer by (dx, dy) pixels during a drag.
    Q_INVOKABLE void panUpdate(double dx, double dy);
    // The release, with the horizontal velocity in pixels per second.
    Q_INVOKABLE void panEnd(double velocityX);

signals:
    void controllerChanged();
    void geometryChanged();
    void stateChanged();
    // A delayed close or shrink has run.
    void settled();

private:
    bool collapsedPlayer() const;
    void clampBottom();
    void set(double dragOffset, bool dragging, bool closing);

    QPointer<MusicPlayerController> m_controller;
    bool m_controllerSet = false;
    double m_width = 0;
    double m_height = 0;
    double m_dragOffset = 0;
    double m_bottomOffset = 0;
    bool m_dragging = false;
    bool m_closing = false;
};
