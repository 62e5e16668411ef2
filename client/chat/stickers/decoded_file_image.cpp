/*
 * Decodes picture files near the size they are shown at and paints them in a QML item. reload
 * works out the size in device pixels and starts the coroutine run, which shows the mini thumbnail
 * while nothing else is there, then tries the file and after it the thumbnail. Decoding happens on
 * the pool, while results are stored by show on the item's own thread. Each run carries a
 * generation number and gives up after a wait if a newer one has begun. Fit, corners and tint are
 * applied only in paint.
 */
#include "decoded_file_image.h"

#include "components/image_file_source.h"
#include "sticker_decode_pool.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrent>
#include <cmath>

namespace {

QImage readScaled(QImageReader &reader, QSize pixels)
{
    StickerDecodePool::noteDecodeOnCurrentThread();
    reader.setAutoTransform(true);
    // Comes from the image header, before any pixels are decoded, and describes the stored picture
    // before rotation. An image whose reader reports no size is refused.
    QSize natural = reader.size();
    if (!natural.isValid())
        return {};
    // A quarter-turn orientation swaps the sides before scaling.
    const auto t = reader.transformation();
    // The flag is also part of the 270 degree and the mirrored quarter-turn values, so this covers
    // them too.
    if (t.testFlag(QImageIOHandler::TransformationRotate90))
        natural.transpose();
    // With both sides given the result covers the box: 400 x 300 for 100 x 100 becomes 133 x 100.
    // With only a width of 100 it becomes 100 x 75. boundedTo keeps a small picture from being
    // enlarged, and with neither side given it is decoded at its natural size.
    if (pixels.width() > 0 || pixels.height() > 0) {
        QSize target = natural;
        if (pixels.width() > 0 && pixels.height() > 0)
            target = natural.scaled(pixels, Qt::KeepAspectRatioByExpanding).boundedTo(natural);
        else if (pixels.width() > 0)
            target = natural.scaled(pixels.width(), natural.height(), Qt::KeepAspectRatio).boundedTo(natural);
        else
            target = natural.scaled(natural.width(), pixels.height(), Qt::KeepAspectRatio).boundedTo(natural);
        // The reader scales before it rotates, so the target goes back to the stored orientation.
        if (t.testFlag(QImageIOHandler::TransformationRotate90))
            target.transpose();
        // Very flat pictures can round down to nothing: 1000 x 2 at a width of 100 gives 100 x 0,
        // which is raised to 100 x 1.
        reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

DecodedFileImage::DecodedFileImage(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QImage DecodedFileImage::decodeFile(const QString &path, QSize pixels)
{
    QImageReader reader(path);
    return readScaled(reader, pixels);
}

QImage DecodedFileImage::decodeBytes(const QByteArray &bytes, QSize pixels)
{
    // QBuffer needs a byte array it can point to. The copy, the buffer and the reader are declared
    // in this order so that each outlives the one that uses it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readScaled(reader, pixels);
}

void DecodedFileImage::setFileId(qint64 id)
{
    if (id == m_fileId)
        return;
    m_fileId = id;
    emit sourceChanged();
    reload();
}

void DecodedFileImage::setThumbnailId(qint64 id)
{
    if (id == m_thumbnailId)
        return;
    m_thumbnailId = id;
    emit sourceChanged();
    reload();
}

void DecodedFileImage::setMiniThumbnail(const QByteArray &bytes)
{
    if (bytes == m_mini)
        return;
    m_mini = bytes;
    emit sourceChanged();
    reload();
}

void DecodedFileImage::setCover(bool cover)
{
    if (cover == m_cover)
        return;
    m_cover = cover;
    emit appearanceChanged();
    // A repaint is enough: the picture was decoded to cover the box where its own size allows,
    // which serves both ways of fitting.
    update();
}

void DecodedFileImage::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
    emit appearanceChanged();
}

QImage DecodedFileImage::tinted(QImage image, const QColor &colour)
{
    // An invalid or fully transparent colour means no tint.
    if (image.isNull() || !colour.isValid() || colour.alpha() == 0)
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Paints the colour only where the image has pixels and keeps their alpha: an opaque tint
    // replaces the colours, a half transparent one mixes with them. The image was passed by value,
    // so the caller's picture stays untinted.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(image.rect(), colour);
    return image;
}

void DecodedFileImage::setCornerRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit appearanceChanged();
    update();
}

void DecodedFileImage::componentComplete()
{
    // Must come first: until the base class has run, isComponentComplete is false and reload
    // returns at once.
    QQuickPaintedItem::componentComplete();
    reload();
}

void DecodedFileImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the decoded picture.
    if (newGeometry.size() != oldGeometry.size())
        reload();
}

void DecodedFileImage::reload()
{
    // Properties set while QML is still building the item end here; componentComplete then starts
    // one load with all of them.
    if (!isComponentComplete())
        return;
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so the picture is not short of pixels: a width of 40.5 at a scale of 1.5 is
    // 60.75, so 61.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    // An item without an area has nothing to decode for; geometryChange calls again when it gets a
    // size.
    if (pixels.isEmpty())
        return;
    if (pixels == m_requested && m_final)
        return;
    m_requested = pixels;
    m_final = false;
    const bool wasFailed = m_failed;
    m_failed = false;
    if (wasFailed)
        emit stateChanged();
    // The raised number makes an earlier run that is still waiting stop at its next check.
    run(++m_generation, pixels);
}

void DecodedFileImage::show(const QImage &image, bool final)
{
    // Compared with the value after the change, so replacing one picture by another does not
    // signal a state that stayed the same.
    const bool wasReady = ready();
    m_image = image;
    m_final = final;
    if (wasReady != ready())
        emit stateChanged();
    update();
}

QCoro::Task<> DecodedFileImage::run(int generation, QSize pixels)
{
    QPointer<DecodedFileImage> self(this);
    if (!m_mini.isEmpty() && m_image.isNull()) {
        const QByteArray mini = m_mini;
        QFuture<QImage> decoding
            = QtConcurrent::run(&StickerDecodePool::pool(), [mini] { return decodeBytes(mini, {}); });
        QImage image = co_await decoding;
        // The item may have been destroyed during the wait, so self is tested before any member is
        // read.
        if (!self || m_generation != generation)
            co_return;
        if (!image.isNull() && m_image.isNull())
            show(image, false);
    }
    ImageFileSource *source = ImageFileSource::shared();
    if (!source)
        co_return;
    // The ids are copied here, the full file first; the thumbnail is tried only if that file has
    // no path or does not decode.
    for (const qint64 id : {m_fileId, m_thumbnailId}) {
        if (id == 0)
            continue;
        const std::optional<QString> path = co_await source->path(id);
        if (!self || m_generation != generation)
            co_return;
        if (!path)
            continue;
        const QString file = *path;
        QFuture<QImage> decoding
            = QtConcurrent::run(&StickerDecodePool::pool(), [file, pixels] { return decodeFile(file, pixels); });
        QImage image = co_await decoding;
        if (!self || m_generation != generation)
            co_return;
        if (!image.isNull()) {
            show(image, true);
            co_return;
        }
        // Not a picture.
        m_failed = true;
        emit stateChanged();
    }
}

void DecodedFileImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    QSizeF shown
        = QSizeF(m_image.size()).scaled(box.size(), m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // Centres the picture: 200 x 100 in a box of 100 x 100 is drawn as 100 x 50 at y = 25 when
    // fitted. When covering it stays 200 x 100 at x = -50, and the clip cuts off both ends.
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    if (m_radius > 0) {
        QPainterPath clip;
        // Rounds the corners of the item's box, not of the picture, so a fitted picture with empty
        // margins may keep square corners.
        clip.addRoundedRect(box, m_radius, m_radius);
        painter->setClipPath(clip);
    } else {
        painter->setClipRect(box);
    }
    painter->drawImage(target, tinted(m_image, m_tint));
}
