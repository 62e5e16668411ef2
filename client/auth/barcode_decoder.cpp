#define ZX_USE_UTF8
#include "barcode_decoder.h"

#include <QImage>
#include <ZXing/ReadBarcode.h>

BarcodeDetection BarcodeDecoder::decode(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    BarcodeDetection found;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdString(result.text());
        ScannedBarcode barcode;
        if (!text.isEmpty()) {
            barcode.rawValue = text;
            barcode.displayValue = text;
        }
        found << barcode;
    }
    return found;
}
