// QR codes drawn with libqrencode, built as a plugin (see barcode_camera.h).
#include "barcode_camera.h"

#include <memory>
#include <qrencode.h>

// Clears the caller's image before encoding, so a failure leaves a null image and not an earlier
// code.
extern "C" Q_DECL_EXPORT void vesk_encode_qr(const QByteArray &text, QImage *image)
{
    if (!image)
        return;
    *image = QImage();
    if (text.isEmpty())
        return;
    // Version 0 lets the library pick the smallest symbol that holds the text. It returns null on
    // failure, and the deleter frees the code on each way out.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return;
    const int n = code->width;
    QImage drawn(n, n, QImage::Format_Mono);
    drawn.setColorCount(2);
    drawn.setColor(0, qRgb(255, 255, 255));
    drawn.setColor(1, qRgb(0, 0, 0));
    // The module bytes lie row by row, and only the lowest bit tells dark from light: with 21
    // modules a side, x 3 and y 2 is byte 45.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x)
            drawn.setPixel(x, y, (code->data[y * n + x] & 1) ? 1 : 0);
    }
    *image = drawn;
}
