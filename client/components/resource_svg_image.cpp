/*
 * Paints an SVG resource into the item, resolving the address to a path once in setSource() and
 * loading the file anew at each paint.
 */
#include "resource_svg_image.h"

#include "shared_images.h"

#include <QPainter>
#include <QSvgRenderer>

ResourceSvgImage::ResourceSvgImage(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ResourceSvgImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_path = SharedImages::resourceSvgPath(source);
    emit sourceChanged();
    update();
}

void ResourceSvgImage::paint(QPainter *painter)
{
    if (m_path.isEmpty())
        return;
    QSvgRenderer renderer(m_path);
    if (!renderer.isValid())
        return;
    // Fits the picture inside the item's bounds instead of stretching it to them.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    painter->setRenderHint(QPainter::Antialiasing);
    renderer.render(painter, boundingRect());
}
