#pragma once

#include "sticker_decoder_budget.h"
#include "sticker_frame_item.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>
#include <memory>

class WebmStickerDecoder;

// Plays a WEBM sticker muted and looping, with its alpha, under the decoder budget: beyond
// eight at once it waits, showing its still image, until a slot frees.
class VideoStickerView : public StickerFrameItem, public StickerDecoderWaiter {
    Q_OBJECT
    QML_ELEMENT
    // Waiting for a decoder slot.
    Q_PROPERTY(bool waitingForSlot READ waitingForSlot NOTIFY waitingChanged)

public:
    explicit VideoStickerView(QQuickItem *parent = nullptr);
    ~VideoStickerView() override;

    bool waitingForSlot() const { return m_waiting; }
    bool holdsDecoderSlot() const { return m_holdsSlot; }

    bool isShownForDecoding() const override;
    void decoderSlotAvailable() override;

signals:
    void waitingChanged();

protected:
    void load() override;
    void startFrame(QSize pixels) override;
    void unload() override;

private:
    QCoro::Task<> run(int generation);
    void releaseSlot();
    void setWaiting(bool waiting);

    int m_generation = 0;
    bool m_holdsSlot = false;
    bool m_waiting = false;
    std::shared_ptr<WebmStickerDecoder> m_decoder;
};
