/*
 * Finds one photo's local path and keeps the page's scale and pan. load() takes a cached path or
 * starts fetch(), which awaits the download. Zooming, panning, resetting and resizing all go
 * through setTransform(), which clamps the pan, stores the values and emits the change signals.
 */
#include "image_viewer_page.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

ImageViewerPage::ImageViewerPage(qint64 messageId, qint64 fileId, QByteArray miniThumbnail, QObject *parent)
    : QObject(parent),
      m_messageId(messageId),
      m_fileId(fileId),
      m_mini(std::move(miniThumbnail))
{}

void ImageViewerPage::load(FileDownloads &downloads)
{
    if (m_asked || m_fileId == 0)
        return;
    // Stays set after a failed fetch too, so a later load() does not ask again.
    m_asked = true;
    if (const std::optional<QString> known = downloads.cachedPath(m_fileId); known && !known->isEmpty()) {
        m_path = *known;
        emit pathChanged();
        return;
    }
    [[maybe_unused]] QCoro::Task<> running = fetch(downloads);
}

QCoro::Task<> ImageViewerPage::fetch(FileDownloads &downloads)
{
    QPointer<ImageViewerPage> self(this);
    std::optional<QString> path;
    try {
        path = co_await downloads.path(m_fileId);
    } catch (const std::exception &) {
        // A page whose file never comes keeps its mini thumbnail or spinner.
    }
    if (!self || !path || path->isEmpty())
        co_return;
    m_path = *path;
    emit pathChanged();
}

void ImageViewerPage::setViewport(double width, double height)
{
    const QSizeF size(std::max(0.0, width), std::max(0.0, height));
    if (size == m_viewport)
        return;
    m_viewport = size;
    // The pan limits depend on the size: at scale 2, narrowing from 400 to 300 raises the lowest
    // panX from -400 to -300.
    setTransform(m_scale, m_panX, m_panY);
}

void ImageViewerPage::zoomBy(double focalX, double focalY, double factor)
{
    if (!std::isfinite(focalX) || !std::isfinite(focalY) || !std::isfinite(factor) || factor <= 0)
        return;
    const double next = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    if (std::abs(next - m_scale) < 0.001)
        return;
    // The page point under the focal point, then a pan that puts it back there.
    const double qx = (focalX - m_panX) / m_scale;
    const double qy = (focalY - m_panY) / m_scale;
    // Zooming from scale 1 to 2 at x = 100 without a pan gives qx = 100 and a pan of 100 - 2 × 100
    // = -100, so that point shows at 2 × 100 - 100 = 100 again.
    setTransform(next, focalX - next * qx, focalY - next * qy);
}

void ImageViewerPage::scrollAt(double x, double y, double angleDeltaY) { zoomBy(x, y, angleDeltaY < 0 ? 0.9 : 1.1); }

void ImageViewerPage::panBy(double dx, double dy)
{
    if (!zoomed() || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    setTransform(m_scale, m_panX + dx, m_panY + dy);
}

void ImageViewerPage::resetZoom() { setTransform(1.0, 0, 0); }

void ImageViewerPage::setTransform(double scale, double panX, double panY)
{
    // The magnified page always covers its view: no pan at scale 1, and at most the grown
    // part in each direction.
    if (m_viewport.width() > 0)
        panX = std::clamp(panX, m_viewport.width() * (1 - scale), 0.0);
    // The scale is at least 1, so the lower bound never exceeds 0, as std::clamp requires.
    if (m_viewport.height() > 0)
        panY = std::clamp(panY, m_viewport.height() * (1 - scale), 0.0);
    if (scale == m_scale && panX == m_panX && panY == m_panY)
        return;
    // Taken before m_scale changes, because zoomed() is computed from it.
    const bool wasZoomed = zoomed();
    m_scale = scale;
    m_panX = panX;
    m_panY = panY;
    emit transformChanged();
    if (wasZoomed != zoomed())
        emit zoomedChanged(zoomed());
}
