#include "path_glyph.h"

#include <QPainter>
#include <QSvgRenderer>

PathGlyph::PathGlyph(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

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

QByteArray PathGlyph::document(const QString &path, const QColor &color, double strokeWidth, bool filled)
{
    static const QString kPathCharacters = QStringLiteral("MmLlHhVvCcSsQqTtAaZz0123456789.,-+eE \t\n");
    if (path.trimmed().isEmpty())
        return {};
    for (const QChar c : path) {
        if (!kPathCharacters.contains(c))
            return {};
    }
    const QString paint = color.name(QColor::HexRgb);
    const QString opacity = QString::number(color.alphaF(), 'g', 4);
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
                          R"(<path d="%1" fill="%2" fill-opacity="%3" stroke="%4" stroke-opacity="%3" stroke-width="%5" )"
                          R"(stroke-linecap="round" stroke-linejoin="round"/></svg>)")
        .arg(path, filled ? paint : QStringLiteral("none"), opacity, paint, QString::number(strokeWidth, 'g', 4))
        .toUtf8();
}

void PathGlyph::paint(QPainter *painter)
{
    const QByteArray svg = document(m_path, m_color, m_strokeWidth, m_filled);
    if (svg.isEmpty())
        return;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    painter->setRenderHint(QPainter::Antialiasing);
    renderer.render(painter, boundingRect());
}
