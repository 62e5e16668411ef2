// QR codes drawn with libqrencode, built as a plugin (see qr_encoder.h).
#include "components/qr_encoder.h"

#include <memory>
#include <qrencode.h>

// The output is reset to a null image first, so every early return after that reports failure to
// the caller.
extern "C" Q_DECL_EXPORT void vesk_encode_qr(const QByteArray &text, int level, QImage *image)
{
    if (!image)
        return;
    *image = QImage();
    if (text.isEmpty())
        return;
    const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // A level outside 0 to 3 falls back to medium.
    const QRecLevel chosen = levels[level < 0 || level > 3 ? 1 : level];
    // Version 0 lets libqrencode choose the smallest symbol that fits. The text is read up to its
    // first zero byte.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.constData(), 0, chosen),
                                                               &QRcode_free);
    if (!code)
        return;
    const int n = code->width;
    QImage drawn(n, n, QImage::Format_Mono);
    drawn.setColorCount(2);
    drawn.setColor(0, qRgb(255, 255, 255));
    drawn.setColor(1, qRgb(0, 0, 0));
    // Each module is one byte, stored row by row; its lowest bit marks a dark module.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x)
            drawn.setPixel(x, y, (code->data[y * n + x] & 1) ? 1 : 0);
    }
    *image = drawn;
}
