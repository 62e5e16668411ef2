/*
 * Turns a TGS file into timed frames for the sticker item it derives from. load starts the
 * coroutine run, which fetches, inflates and parses the file and then starts playback; startFrame
 * renders one frame on the decode pool and hands it back through frameDone. Loads, unloads and
 * frames share m_generation: a result that comes back under an older number is discarded.
 */
#include "animated_sticker_view.h"

#include "components/image_file_source.h"
#include "sticker_decode_pool.h"
#include "tgs_animation.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <cmath>

AnimatedStickerView::AnimatedStickerView(QQuickItem *parent) : StickerFrameItem(parent) {}

void AnimatedStickerView::setFrameRateLimit(double limit)
{
    if (limit == m_frameRateLimit)
        return;
    // run reads the limit once, just before playback starts, so a changed limit needs a new run.
    m_frameRateLimit = limit;
    emit frameRateLimitChanged();
    // A new rate loads again.
    const qint64 file = fileId();
    setFileId(0);
    setFileId(file);
}

void AnimatedStickerView::unload()
{
    // A pending run stops at its next check and late frames are dropped; a render under way keeps
    // the animation alive through its own shared pointer.
    ++m_generation;
    m_animation.reset();
}

void AnimatedStickerView::load() { run(++m_generation); }

QCoro::Task<> AnimatedStickerView::run(int generation)
{
    QPointer<AnimatedStickerView> self(this);
    ImageFileSource *source = ImageFileSource::shared();
    if (!source)
        co_return;
    const qint64 file = fileId();
    // Read before the first wait, so the cache key pairs the file id with the account slot it was
    // read under, as in 1:57.
    const int slot = source->activeSlot();
    const std::optional<QString> path = co_await source->path(file);
    if (!self || m_generation != generation || !path)
        co_return;
    const QString key = QString::number(slot) + u':' + QString::number(file);
    // Futures are named: GCC 12 mishandles temporaries inside co_await expressions.
    QFuture<std::optional<QByteArray>> inflating = InflatedTgsCache::shared().load(key, *path);
    const std::optional<QByteArray> bytes = co_await inflating;
    if (!self || m_generation != generation)
        co_return;
    if (!bytes) {
        markFailed();
        co_return;
    }
    QByteArray json = *bytes;
    QFuture<std::shared_ptr<TgsAnimation>> parsing
        = QtConcurrent::run(&StickerDecodePool::pool(), [json] { return TgsAnimation::parse(json); });
    std::shared_ptr<TgsAnimation> animation = co_await parsing;
    if (!self || m_generation != generation)
        co_return;
    if (!animation) {
        markFailed();
        co_return;
    }
    m_animation = animation;
    double rate = std::min(animation->frameRate(), kMaxFrameRate);
    if (m_frameRateLimit > 0)
        rate = std::min(rate, m_frameRateLimit);
    // A 60 fps file with a limit of 15 gives min(min(60, 30), 15) = 15, so 1/15 s a frame. The
    // floor of 1 keeps a rate of 0 from dividing by zero.
    startPlaying(1.0 / std::max(1.0, rate));
}

void AnimatedStickerView::startFrame(QSize pixels)
{
    std::shared_ptr<TgsAnimation> animation = m_animation;
    const double duration = animation ? animation->durationSeconds() : 0;
    // Loops the clock: 7.5 s into a 3 s animation is 1.5 / 3 = 0.5. Without a duration the
    // progress stays 0.
    const double progress = duration > 0 ? std::fmod(elapsedSeconds(), duration) / duration : 0;
    QPointer<AnimatedStickerView> self(this);
    const int generation = m_generation;
    QtConcurrent::run(&StickerDecodePool::pool(), [animation, progress, pixels] {
        return animation ? animation->render(progress, pixels) : QImage();
    }).then(this, [self, generation](const QImage &frame) {
        if (self && self->m_generation == generation)
            self->frameDone(frame);
    });
}
