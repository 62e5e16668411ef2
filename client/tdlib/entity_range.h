#pragma once

#include "message_text_entity.h"

#include <QtNumeric>
#include <limits>

// Where an entity ends: offset + length. Ranges from outside may lie anywhere, so the sum
// saturates at the 64-bit bounds instead of overflowing.
inline qint64 entityEnd(const MessageTextEntity &entity)
{
    qint64 sum = 0;
    if (qAddOverflow(entity.offset, entity.length, &sum))
        return entity.length > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}
