/*
 * Keeps the box of a floating video as plain numbers and tells its users through one signal,
 * changed(). Sizes are worked out first, always with the width and height tied by m_aspect, and
 * the offset is then clamped to the window's margins; open() alone skips that clamp. The window
 * size has to be set before open(), which derives the first box from it.
 */
#include "floating_video_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A clamp whose lower bound wins when the bounds cross (a window too small for the margins).
double clampLow(double value, double low, double high) { return std::max(low, std::min(value, high)); }

// Zero, negative, infinite and NaN ratios become 16:9, because m_aspect is used as a divisor.
double sane(double aspect) { return std::isfinite(aspect) && aspect > 0 ? aspect : 16.0 / 9.0; }

} // namespace

FloatingVideoGeometry::FloatingVideoGeometry(QObject *parent) : QObject(parent) {}

void FloatingVideoGeometry::open(qint64 fileId, double aspectRatio)
{
    m_aspect = sane(aspectRatio);
    m_fittedFileId = fileId;
    // A window 1000 wide gives 360, so 16:9 makes a box of 360 by 202.5. At a ratio of 0.5 the
    // height of 720 is cut to 260, and the width, derived again from the height, becomes 130.
    const double w0 = clampLow(0.46 * m_windowWidth, 220, 360);
    m_height = clampLow(w0 / m_aspect, 130, 260);
    m_width = m_height * m_aspect;
    m_x = m_windowWidth - m_width - kMargin;
    m_y = m_windowHeight - m_height - m_bottomPadding - 110;
    emit changed();
}

void FloatingVideoGeometry::move(double dx, double dy)
{
    m_x += dx;
    m_y += dy;
    clampOffset();
}

void FloatingVideoGeometry::clampOffset()
{
    m_x = clampLow(m_x, kMargin, m_windowWidth - m_width - kMargin);
    m_y = clampLow(m_y, m_topPadding + kMargin, m_windowHeight - m_height - m_bottomPadding - kMargin);
    emit changed();
}

void FloatingVideoGeometry::fitHeight(double height)
{
    // In a window 100 high the share allows only 72, so the minimum of 110 wins.
    m_height = clampLow(height, kMinHeight, kMaxHeightShare * m_windowHeight);
    m_width = m_height * m_aspect;
}

void FloatingVideoGeometry::syncSession(qint64 fileId, double aspectRatio)
{
    if (fileId == m_fittedFileId)
        return;
    m_fittedFileId = fileId;
    m_aspect = sane(aspectRatio);
    // The old width is the starting point: 360 wide turned to 9:16 asks for a height of 640, which
    // a window 600 high cuts to 432, leaving a width of 243.
    fitHeight(m_width / m_aspect);
    clampOffset();
}

void FloatingVideoGeometry::resizeFromCorner(double dx, double dy, int horizontalSign, int verticalSign)
{
    const double w0 = m_width;
    const double h0 = m_height;
    const double fromX = w0 + dx * horizontalSign;
    // The vertical drag is turned into a width so both can be compared. From 320 by 180, a drag of
    // 10 right and 20 down on the lower right corner gives 330 against about 355.6, so the box
    // becomes about 355.6 by 200.
    const double fromY = w0 + dy * verticalSign * m_aspect;
    // The larger change wins; a tie takes the vertical one.
    const double candidate = std::abs(fromX - w0) > std::abs(fromY - w0) ? fromX : fromY;
    const double low = std::min(180.0, m_windowWidth - 32);
    m_width = clampLow(candidate, low, std::max(low, m_windowWidth - 32));
    m_height = m_width / m_aspect;
    // The minimum height is applied after the maximum, so it wins in a low window; each limit
    // derives the width again to keep the ratio.
    if (m_height > kMaxHeightShare * m_windowHeight) {
        m_height = kMaxHeightShare * m_windowHeight;
        m_width = m_height * m_aspect;
    }
    if (m_height < kMinHeight) {
        m_height = kMinHeight;
        m_width = kMinHeight * m_aspect;
    }
    // Dragging a left or top edge moves the origin by the size actually gained or lost, after all
    // limits, which holds the opposite edge still until clampOffset() runs.
    if (horizontalSign < 0)
        m_x += w0 - m_width;
    if (verticalSign < 0)
        m_y += h0 - m_height;
    clampOffset();
}

void FloatingVideoGeometry::setWindowWidth(double width)
{
    if (m_windowWidth == width)
        return;
    // Only the size is recorded; the box stays where it is until a call such as clampOffset().
    m_windowWidth = width;
    emit changed();
}

void FloatingVideoGeometry::setWindowHeight(double height)
{
    if (m_windowHeight == height)
        return;
    m_windowHeight = height;
    emit changed();
}
