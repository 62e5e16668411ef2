/*
 * Turns a text into a one-pixel-per-module image and paints that image scaled into the item.
 * Changing the text or level encodes again at once through render(), which calls the encoder
 * plugin, while colour and style changes only repaint the stored image. paint() chooses the square
 * and hands over to the static draw(), which works on any painter without an item.
 */
#include "qr_code_item.h"

#include "components/qr_encoder.h"
#include "platform/library_plugin.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The three finder patterns: 7 modules square, at three corners.
bool inFinder(int x, int y, int n)
{
    // The range is half open: with 21 modules a side, the far pattern covers 14 to 20.
    const auto near = [](int v, int start) { return v >= start && v < start + 7; };
    return (near(x, 0) && near(y, 0)) || (near(x, n - 7) && near(y, 0)) || (near(x, 0) && near(y, n - 7));
}

} // namespace

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    rerender();
}

void QrCodeItem::setLevel(Level level)
{
    if (level == m_level)
        return;
    m_level = level;
    rerender();
}

// Encoding happens before the signal, so that modules() already matches the new code when bindings
// read it. The level shares textChanged because it can change the module count too.
void QrCodeItem::rerender()
{
    m_image = render(m_text, m_level);
    emit textChanged();
    update();
}

void QrCodeItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void QrCodeItem::setRounded(bool rounded)
{
    if (rounded == m_rounded)
        return;
    m_rounded = rounded;
    emit styleChanged();
    update();
}

void QrCodeItem::setClearCentre(qreal share)
{
    share = qBound(0.0, share, 0.5);
    // qFuzzyCompare is unreliable when a value is 0, so both sides are shifted by 1.
    if (qFuzzyCompare(share + 1, m_clearCentre + 1))
        return;
    m_clearCentre = share;
    emit styleChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    // Also protects the divisions below, since a null image has a width of 0.
    if (m_image.isNull())
        return;
    const int n = m_image.width();
    // For square modules in a side of 100 with 21 modules, 100 / 21 gives 4 pixels each and a code
    // 84 wide. The minimum of 1 pixel lets the code exceed an item smaller than its module count.
    const qreal side = qMin(width(), height());
    // Square modules keep to whole pixels so that they stay sharp.
    const qreal size = m_rounded ? side : qMax(1, int(side) / n) * n;
    const QRectF square((width() - size) / 2, (height() - size) / 2, size, size);
    draw(*painter, m_rounded ? square : square.toRect(), m_image, m_color, m_rounded, m_clearCentre);
}

void QrCodeItem::draw(QPainter &painter, const QRectF &square, const QImage &modules, const QColor &color, bool rounded,
                      qreal clearCentre)
{
    if (modules.isNull())
        return;
    const int n = modules.width();
    const qreal m = square.width() / n;
    const qreal clearSide = square.width() * clearCentre;
    const QRectF clear(square.center().x() - clearSide / 2, square.center().y() - clearSide / 2, clearSide, clearSide);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.setRenderHint(QPainter::Antialiasing, rounded);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Index 1 is the dark entry of the two-colour table that the encoder sets up.
            if (modules.pixelIndex(x, y) != 1)
                continue;
            const QRectF cell(square.x() + x * m, square.y() + y * m, m, m);
            // A module that the clear square covers even partly is left out whole, so no cut
            // modules show at its edge.
            if (clearSide > 0 && clear.intersects(cell))
                continue;
            if (!rounded) {
                painter.fillRect(cell, color);
            } else if (!inFinder(x, y, n)) {
                // A radius of 0.42 makes each dot 0.84 of a module wide, leaving a gap between
                // neighbours. Finder modules are skipped because they are drawn as rings below.
                painter.drawEllipse(cell.center(), m * 0.42, m * 0.42);
            }
        }
    }
    if (rounded) {
        // Each finder pattern: a ring one module wide around a disc three modules across.
        for (const QPointF corner : {QPointF(0, 0), QPointF(n - 7, 0), QPointF(0, n - 7)}) {
            const QPointF centre(square.x() + (corner.x() + 3.5) * m, square.y() + (corner.y() + 3.5) * m);
            // The path's default odd-even fill turns the inner ellipse into a hole.
            QPainterPath ring;
            ring.addEllipse(centre, 3.5 * m, 3.5 * m);
            ring.addEllipse(centre, 2.5 * m, 2.5 * m);
            painter.drawPath(ring);
            painter.drawEllipse(centre, 1.5 * m, 1.5 * m);
        }
    }
    painter.restore();
}

QImage QrCodeItem::render(const QString &text, Level level)
{
    if (text.isEmpty())
        return {};
    // Null (logged once) when the encoder plugin is missing: no code is drawn.
    static const auto encode = resolvePluginFunction<QrEncodeFunction>(kQrEncoderPluginName, kQrEncodeSymbol);
    QImage image;
    // The number passed relies on Level keeping the order low, medium, quartile, high that the
    // plugin expects. Without an encoder the image stays null.
    if (encode)
        encode(text.toUtf8(), int(level), &image);
    return image;
}
