#include "barcode_decoder.h"

#include "barcode_camera.h"

#include "platform/library_plugin.h"

#include <QImage>

BarcodeDetection BarcodeDecoder::decode(const QImage &image)
{
    if (image.isNull())
        return {};
    // Null (logged once) when the scanner plugin is missing: nothing is found.
    static const auto read = resolvePluginFunction<BarcodeReadFunction>(kQrScannerPluginName, kBarcodeReadSymbol);
    BarcodeDetection found;
    if (read)
        read(image, &found);
    return found;
}
