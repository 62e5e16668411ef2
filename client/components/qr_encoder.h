#pragma once

#include <QByteArray>
#include <QImage>

// The QR encoder plugin's entry point (libqrencode, loaded on first use). Level is the error
// correction: 0 low, 1 medium, 2 quartile, 3 high. One pixel a module, black on white, no
// quiet zone; a null image when the text cannot be encoded.
using QrEncodeFunction = void (*)(const QByteArray &text, int level, QImage *image);
inline constexpr char kQrEncoderPluginName[] = "libVeskQrEncoder.so";
inline constexpr char kQrEncodeSymbol[] = "vesk_encode_qr";
