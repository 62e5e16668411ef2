#pragma once

#include "platform/channel_registry.h"

#include <QStringList>
#include <QVariant>

class QMimeData;

// "vesk/clipboard": images and files on the clipboard, for pasting into the composer.
namespace ClipboardChannel {

inline const QString kName = QStringLiteral("vesk/clipboard");

MethodHandler handler();

// {"mimeType", "data"} of the clipboard's image, or null when it holds none.
QVariant readImage(const QMimeData *mime);
// Existing files (not folders) named on the clipboard, each once, in clipboard order.
QStringList readFiles(const QMimeData *mime);

} // namespace ClipboardChannel
