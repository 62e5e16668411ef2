#pragma once

#include <QList>

// A view that waits for a video decoder slot.
class StickerDecoderWaiter {
public:
    virtual ~StickerDecoderWaiter() = default;
    virtual bool isShownForDecoding() const = 0;
    // A slot was freed; the waiter asks again (the slot is not reserved for it).
    virtual void decoderSlotAvailable() = 0;
};

// At most eight video stickers decode at once; the others wait in arrival order and the
// first one still shown is offered each freed slot.
class StickerDecoderBudget {
public:
    static constexpr int kLimit = 8;
    static StickerDecoderBudget &shared();

    bool tryAcquire(StickerDecoderWaiter *waiter);
    void release();
    void forget(StickerDecoderWaiter *waiter);

    int active() const { return m_active; }
    qsizetype waiting() const { return m_waiters.size(); }

private:
    int m_active = 0;
    QList<StickerDecoderWaiter *> m_waiters;
};
