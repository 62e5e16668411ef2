/*
 * Counts the decoder slots in use and queues waiters; a freed slot is only offered, so the waiter
 * told of it must call tryAcquire again.
 */
#include "sticker_decoder_budget.h"

StickerDecoderBudget &StickerDecoderBudget::shared()
{
    static StickerDecoderBudget budget;
    return budget;
}

bool StickerDecoderBudget::tryAcquire(StickerDecoderWaiter *waiter)
{
    // Removed first, so that asking again never queues a waiter twice.
    m_waiters.removeAll(waiter);
    if (m_active < kLimit) {
        ++m_active;
        return true;
    }
    m_waiters.append(waiter);
    return false;
}

void StickerDecoderBudget::release()
{
    if (m_active > 0)
        --m_active;
    while (!m_waiters.isEmpty()) {
        StickerDecoderWaiter *next = m_waiters.takeFirst();
        if (next->isShownForDecoding()) {
            next->decoderSlotAvailable();
            return;
        }
    }
}

void StickerDecoderBudget::forget(StickerDecoderWaiter *waiter) { m_waiters.removeAll(waiter); }
