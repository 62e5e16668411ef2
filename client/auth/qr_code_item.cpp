#include "qr_code_item.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_image = render(text);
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

void QrCodeItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const int n = m_image.width();
    const int side = int(qMin(width(), height()));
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
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    const int n = code->width;
    QImage image(n, n, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x)
            image.setPixel(x, y, (code->data[y * n + x] & 1) ? 1 : 0);
    }
    return image;
}
