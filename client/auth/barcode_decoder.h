#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

class QImage;

// One code found in a picture: its raw text and its text for display, either possibly
// missing.
struct ScannedBarcode {
    std::optional<QString> rawValue;
    std::optional<QString> displayValue;
    bool operator==(const ScannedBarcode &) const = default;
};
using BarcodeDetection = QList<ScannedBarcode>;
Q_DECLARE_METATYPE(BarcodeDetection)

// QR codes in an image, read with ZXing in the scanner plugin; none when the plugin cannot
// be loaded. Safe on any thread.
namespace BarcodeDecoder {
BarcodeDetection decode(const QImage &image);
} // namespace BarcodeDecoder
