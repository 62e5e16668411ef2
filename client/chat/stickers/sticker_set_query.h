#pragma once

#include <QString>

namespace StickerSetRequests {

// A 64-bit set id from QML's text; 0 for anything that is not a decimal integer.
qint64 parseSetId(const QString &text);

} // namespace StickerSetRequests
