/*
 * Turns drags of the floating music player into positions, and a release into closing, collapsing,
 * expanding or springing back. panUpdate() adds up the movement and panEnd() picks the outcome.
 * Closing and collapsing first set a slide-out position; a timer later calls the controller,
 * resets the drag and emits settled().
 */
#include "music_overlay_state.h"

#include "music_player_controller.h"

#include <QTimer>
#include <algorithm>

MusicOverlayState::MusicOverlayState(QObject *parent) : QObject(parent) {}

MusicPlayerController *MusicOverlayState::controller() const
{
    // Once a controller has been set, even a null one, the shared player is no longer used. The
    // QPointer also turns null when its player is destroyed, so callers check the result.
    return m_controllerSet ? m_controller.data() : &MusicPlayerController::shared();
}

void MusicOverlayState::setController(MusicPlayerController *controller)
{
    if (m_controllerSet && m_controller == controller)
        return;
    m_controller = controller;
    m_controllerSet = true;
    emit controllerChanged();
}

void MusicOverlayState::setWindowWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    emit geometryChanged();
}

void MusicOverlayState::setWindowHeight(double height)
{
    if (m_height == height)
        return;
    m_height = height;
    emit geometryChanged();
    // A smaller window keeps the player inside it.
    const double before = m_bottomOffset;
    clampBottom();
    if (before != m_bottomOffset)
        emit stateChanged();
}

bool MusicOverlayState::collapsedPlayer() const
{
    MusicPlayerController *c = controller();
    return c && c->isCollapsed();
}

double MusicOverlayState::closeHint() const
{
    if (collapsedPlayer() || m_width <= 0)
        return 0;
    // At width 400 a shift of -100 gives 0.5; a shift to the right gives 0.
    return std::clamp(-m_dragOffset / (m_width * 0.5), 0.0, 1.0);
}

void MusicOverlayState::clampBottom()
{
    // The inner max keeps the upper bound from falling below 0 in a window lower than
    // kMinFreeHeight.
    m_bottomOffset = std::clamp(m_bottomOffset, 0.0, std::max(0.0, m_height - kMinFreeHeight));
}

void MusicOverlayState::set(double dragOffset, bool dragging, bool closing)
{
    m_dragOffset = dragOffset;
    m_dragging = dragging;
    m_closing = closing;
    emit stateChanged();
}

void MusicOverlayState::panUpdate(double dx, double dy)
{
    m_dragging = true;
    // y grows downwards, so an upward move has a negative dy and raises the offset.
    m_bottomOffset -= dy;
    clampBottom();
    if (collapsedPlayer())
        m_dragOffset = std::clamp(m_dragOffset + dx, -120.0, 0.0);
    else
        m_dragOffset = std::clamp(m_dragOffset + dx, -m_width, m_width);
    emit stateChanged();
}

void MusicOverlayState::panEnd(double velocityX)
{
    const double w = m_width;
    if (collapsedPlayer()) {
        const bool open = m_dragOffset < -28 || velocityX < -260;
        set(0, false, false);
        if (open && controller())
            controller()->expand();
        return;
    }
    // At width 400 a shift of -200 closes; so does a fast flick to the left from a smaller shift.
    if (m_dragOffset <= -w / 2 || velocityX < -900) {
        set(-w, false, true);
        // With this as context the timer dies with the object. The controller is looked up again
        // when it fires, as it may have changed.
        QTimer::singleShot(kSettleMs, this, [this] {
            if (MusicPlayerController *c = controller())
                c->closePlayer();
            set(0, false, false);
            emit settled();
        });
        return;
    }
    if (m_dragOffset >= w / 2 || velocityX > 900) {
        set(w - 60, false, false);
        QTimer::singleShot(kSettleMs, this, [this] {
            if (MusicPlayerController *c = controller())
                c->collapse();
            set(0, false, false);
            emit settled();
        });
        return;
    }
    set(0, false, false);
}
