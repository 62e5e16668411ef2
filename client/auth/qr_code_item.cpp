/*
 * Turns a text into a one-pixel-per-module image when the text changes, and scales that image up
 * by hand on each paint. The encoder comes from a plugin that is looked up at run time.
 */
#include "qr_code_item.h"

#include "barcode_camera.h"

#include "platform/library_plugin.h"

#include <QPainter>

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Replaced before the signal, because modules shares textChanged and reads its value from this
    // image.
    m_image = render(text);
    emit textChanged();
    update();
}

void QrCodeItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    // The image holds only module indices, so a new colour needs a repaint but no new encoding.
    m_color = color;
    emit colorChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const int n = m_image.width();
    const int side = int(qMin(width(), height()));
    // Whole pixels keep the modules equally wide: a side of 200 with 29 modules gives 6, so the
    // code is 174 wide and starts at 13.
    const int module = qMax(1, side / n);
    const int size = module * n;
    const int left = int((width() - size) / 2);
    const int top = int((height() - size) / 2);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (m_image.pixelIndex(x, y) == 1)
                painter->fillRect(left + x * module, top + y * module, module, module, m_color);
        }
    }
}

QImage QrCodeItem::render(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Null (logged once) when the encoder plugin is missing: no code is drawn.
    static const auto encode = resolvePluginFunction<QrEncodeFunction>(kQrEncoderPluginName, kQrEncodeSymbol);
    QImage image;
    if (encode)
        encode(text.toUtf8(), &image);
    return image;
}
