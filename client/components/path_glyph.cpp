/*
 * Draws an outline glyph by wrapping path data in an SVG document, rendering it and then
 * recolouring the result. Each setter skips equal values, and otherwise signals the change and
 * schedules a repaint, where paint() builds the document anew from the current fields.
 */
#include "path_glyph.h"

#include "shared_images.h"

#include <QPainter>
#include <QSvgRenderer>

PathGlyph::PathGlyph(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PathGlyph::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    update();
}

void PathGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void PathGlyph::setStrokeWidth(double width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    update();
}

void PathGlyph::setFilled(bool filled)
{
    if (filled == m_filled)
        return;
    m_filled = filled;
    emit filledChanged();
    update();
}

void PathGlyph::paint(QPainter *painter)
{
    const QByteArray svg = SharedImageDrawing::pathDocument(m_path, m_strokeWidth, m_filled);
    if (svg.isEmpty())
        return;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    // Keeps the glyph undistorted in an item of other proportions: a square document in a 48 by 24
    // item is drawn 24 by 24.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    painter->setRenderHint(QPainter::Antialiasing);
    renderer.render(painter, boundingRect());
    // The drawn coverage, filled with the colour (its alpha included); the item's picture
    // holds nothing else.
    painter->setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Alphas multiply: an edge pixel covered by half, with a colour of alpha 0.5, ends at 0.25,
    // and untouched pixels stay clear.
    painter->fillRect(boundingRect(), m_color);
}
