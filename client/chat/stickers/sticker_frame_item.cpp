#include "sticker_frame_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

StickerFrameItem::StickerFrameItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &StickerFrameItem::tick);
}

void StickerFrameItem::setFileId(qint64 fileId)
{
    if (fileId == m_fileId)
        return;
    m_fileId = fileId;
    emit fileIdChanged();
    m_tick.stop();
    unload();
    m_frame = QImage();
    m_playing = false;
    m_failed = false;
    m_readyNotified = false;
    m_frameInFlight = false;
    emit stateChanged();
    updateDecoding();
    update();
    if (isComponentComplete() && m_fileId != 0)
        load();
}

void StickerFrameItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    if (m_fileId != 0)
        load();
}

void StickerFrameItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateDecoding();
}

void StickerFrameItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    updateDecoding();
}

bool StickerFrameItem::isOnScreen() const
{
    QQuickWindow *w = window();
    if (!w || !isVisible() || width() <= 0 || height() <= 0 || !w->isVisible())
        return false;
    QRectF visibleRect = mapRectToScene(boundingRect()).intersected(QRectF(0, 0, w->width(), w->height()));
    for (QQuickItem *p = parentItem(); p && !visibleRect.isEmpty(); p = p->parentItem()) {
        if (p->clip())
            visibleRect = visibleRect.intersected(p->mapRectToScene(p->boundingRect()));
    }
    return !visibleRect.isEmpty();
}

void StickerFrameItem::startPlaying(double frameInterval)
{
    m_playing = true;
    m_failed = false;
    m_clock.start();
    m_tick.setInterval(std::max(1, int(std::lround(frameInterval * 1000))));
    m_tick.start();
    emit stateChanged();
    tick();
}

void StickerFrameItem::tick()
{
    updateDecoding();
    if (!m_playing || m_frameInFlight || !isOnScreen())
        return;
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty())
        return;
    m_frameInFlight = true;
    startFrame(pixels);
}

void StickerFrameItem::frameDone(const QImage &frame)
{
    m_frameInFlight = false;
    if (!m_playing)
        return;
    if (frame.isNull()) {
        markFailed();
        return;
    }
    m_frame = frame;
    ++m_framesShown;
    update();
    notifyReadyOnce();
}

void StickerFrameItem::markFailed()
{
    if (m_failed)
        return;
    m_tick.stop();
    m_playing = false;
    m_failed = true;
    m_frame = QImage();
    emit stateChanged();
    updateDecoding();
    update();
}

void StickerFrameItem::notifyReadyOnce()
{
    if (m_readyNotified)
        return;
    m_readyNotified = true;
    emit ready();
}

void StickerFrameItem::updateDecoding()
{
    const bool decoding = m_playing && isOnScreen();
    if (decoding == m_decoding)
        return;
    m_decoding = decoding;
    emit decodingChanged();
}

void StickerFrameItem::paint(QPainter *painter)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF shown = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    painter->drawImage(target, m_frame);
}
