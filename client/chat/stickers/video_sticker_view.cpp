/*
 * Plays a WEBM sticker by opening a decoder on the worker pool and pulling one frame per
 * startFrame() call. A run resolves the file path, takes a slot from the shared budget and then
 * opens the decoder; without a slot it stops, and decoderSlotAvailable() starts a new run.
 * m_generation rises with each start and stop, so late results of an earlier run are dropped.
 */
#include "video_sticker_view.h"

#include "components/image_file_source.h"
#include "sticker_decode_pool.h"
#include "webm_sticker_decoder.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>

VideoStickerView::VideoStickerView(QQuickItem *parent) : StickerFrameItem(parent) {}

VideoStickerView::~VideoStickerView()
{
    ++m_generation;
    // Withdraws as a waiter before giving the slot back; unload() keeps the same order.
    StickerDecoderBudget::shared().forget(this);
    releaseSlot();
}

bool VideoStickerView::isShownForDecoding() const { return isVisible() && window() != nullptr; }

void VideoStickerView::decoderSlotAvailable()
{
    setWaiting(false);
    // The offer may come when the sticker was cleared, is already playing or has failed.
    if (fileId() != 0 && !playing() && !failed())
        run(++m_generation);
}

void VideoStickerView::releaseSlot()
{
    // The flag ensures one release for each slot acquired, however often this is called.
    if (!m_holdsSlot)
        return;
    m_holdsSlot = false;
    StickerDecoderBudget::shared().release();
}

void VideoStickerView::setWaiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
}

void VideoStickerView::unload()
{
    ++m_generation;
    m_decoder.reset();
    StickerDecoderBudget::shared().forget(this);
    setWaiting(false);
    releaseSlot();
}

void VideoStickerView::load() { run(++m_generation); }

QCoro::Task<> VideoStickerView::run(int generation)
{
    QPointer<VideoStickerView> self(this);
    ImageFileSource *source = ImageFileSource::shared();
    if (!source)
        co_return;
    const std::optional<QString> path = co_await source->path(fileId());
    if (!self || m_generation != generation || !path)
        co_return;
    // A slot kept from an earlier run is used again instead of taking a second one.
    if (!m_holdsSlot) {
        if (!StickerDecoderBudget::shared().tryAcquire(this)) {
            setWaiting(true);
            co_return;
        }
        m_holdsSlot = true;
    }
    setWaiting(false);
    const QString file = *path;
    QFuture<std::shared_ptr<WebmStickerDecoder>> opening = QtConcurrent::run(&StickerDecodePool::pool(), [file] {
        return std::shared_ptr<WebmStickerDecoder>(WebmStickerDecoder::open(file));
    });
    std::shared_ptr<WebmStickerDecoder> decoder = co_await opening;
    if (!self)
        co_return;
    // The slot is left alone here: unload() has already returned it, or a newer run is using it.
    if (m_generation != generation)
        co_return;
    if (!decoder) {
        releaseSlot();
        markFailed();
        notifyReadyOnce();
        co_return;
    }
    m_decoder = decoder;
    startPlaying(decoder->frameInterval());
}

void VideoStickerView::startFrame(QSize pixels)
{
    // The worker's own reference keeps the decoder alive if unload() resets m_decoder during the
    // decode.
    std::shared_ptr<WebmStickerDecoder> decoder = m_decoder;
    QPointer<VideoStickerView> self(this);
    const int generation = m_generation;
    QtConcurrent::run(&StickerDecodePool::pool(), [decoder, pixels] {
        return decoder ? decoder->nextFrame(pixels) : QImage();
    }).then(this, [self, generation](const QImage &frame) {
        if (!self || self->m_generation != generation)
            return;
        if (frame.isNull()) {
            // No frame at all, or the stream broke: the still image stays.
            self->m_decoder.reset();
            self->releaseSlot();
            self->frameDone(frame);
            self->notifyReadyOnce();
            return;
        }
        self->frameDone(frame);
    });
}
