/*
 * Turns set id text into a number, 0 meaning no id.
 */
#include "sticker_set_query.h"

namespace StickerSetRequests {

qint64 parseSetId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace StickerSetRequests
