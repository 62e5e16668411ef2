/*
 * Splits the main view between a video pane, a divider and the remaining content, from the view's
 * size, the top padding and one stored fraction. No rectangle is kept: extent() sizes the pane,
 * paneRect() places it, dividerRect() lies against the pane and mainRect() takes what the divider
 * leaves. The setters, a drag and a change in VideoSplitController emit layoutChanged, the one
 * signal on which QML reads all of these again.
 */
#include "video_split_pane_state.h"

#include "chat/conversation/conversation_video_modes.h"

#include <algorithm>
#include <cmath>

VideoSplitPaneState::VideoSplitPaneState(QObject *parent) : QObject(parent)
{
    connect(&VideoSplitController::instance(), &VideoSessionSlot::changed, this, &VideoSplitPaneState::layoutChanged);
}

// The bounds are fitted to each other first, because std::clamp needs lower <= upper. With minimum
// 96, preferred 220 and reserve 260, a total of 1000 at 0.42 gives 420; a total of 300 leaves only
// 40 beside the reserve, so both bounds become 96 and so does the result.
double VideoSplitPaneState::clampSplitExtent(double minimum, double fraction, double preferred, double reserve,
                                             double total)
{
    if (!std::isfinite(total) || total <= 0)
        return minimum;
    const double upper = std::max(minimum, total - reserve);
    const double lower = std::min(preferred, upper);
    return std::clamp(total * fraction, lower, upper);
}

VideoSession *VideoSplitPaneState::session() const { return VideoSplitController::instance().session(); }

bool VideoSplitPaneState::sideBySide() const { return m_width >= 760 && m_width > m_height; }

double VideoSplitPaneState::extent() const
{
    if (sideBySide())
        return clampSplitExtent(180, m_fraction, 280, 320, m_width);
    return clampSplitExtent(96, m_fraction, 220, 260, m_height);
}

QRectF VideoSplitPaneState::paneRect() const
{
    if (!isOpen())
        return {};
    const double e = extent();
    if (sideBySide())
        return {std::max(0.0, m_width - e), 0, e, m_height};
    // The padding comes on top of the extent, so the part of the pane below it keeps the full
    // extent.
    return {0, 0, m_width, e + m_topPadding};
}

QRectF VideoSplitPaneState::dividerRect() const
{
    if (!isOpen())
        return {};
    const QRectF pane = paneRect();
    if (sideBySide())
        return {std::max(0.0, pane.left() - kDivider), 0, kDivider, m_height};
    return {0, pane.bottom(), m_width, kDivider};
}

QRectF VideoSplitPaneState::mainRect() const
{
    if (!isOpen())
        return {0, 0, m_width, m_height};
    const QRectF divider = dividerRect();
    if (sideBySide())
        return {0, 0, divider.left(), m_height};
    return {0, divider.bottom(), m_width, std::max(0.0, m_height - divider.bottom())};
}

void VideoSplitPaneState::dragBy(double dx, double dy)
{
    const double before = m_fraction;
    if (sideBySide()) {
        // The pane is at the right, so a move to the right shrinks it: dx 50 in a width of 1000
        // takes 0.42 to 0.37. In the stacked layout a move down enlarges it.
        if (m_width > 0)
            m_fraction = std::clamp(m_fraction - dx / m_width, 0.25, 0.72);
    } else if (m_height > 0) {
        m_fraction = std::clamp(m_fraction + dy / m_height, 0.25, 0.72);
    }
    if (m_fraction != before)
        emit layoutChanged();
}

void VideoSplitPaneState::switchMode(QQuickItem *context, int mode)
{
    VideoSession *shown = session();
    if (!shown)
        return;
    switch (mode) {
    case VideoPlayer::PictureInPicture:
        // The window opens before the pane (and the screen that asked) goes, so that it gets
        // the same player.
        ConversationVideoModes::shared().showPictureInPicture(context, shown);
        VideoSplitController::instance().close();
        return;
    case VideoPlayer::Fullscreen:
        // The pane stays open under the full-screen player.
        ConversationVideoModes::shared().openFullscreen(context, shown, false);
        return;
    default:
        return;
    }
}

void VideoSplitPaneState::setTotalWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    emit layoutChanged();
}

void VideoSplitPaneState::setTotalHeight(double height)
{
    if (m_height == height)
        return;
    m_height = height;
    emit layoutChanged();
}

void VideoSplitPaneState::setTopPadding(double padding)
{
    if (m_topPadding == padding)
        return;
    m_topPadding = padding;
    emit layoutChanged();
}
