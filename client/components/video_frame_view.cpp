#include "video_frame_view.h"

#include "platform/library_plugin.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QtMath>
#include <utility>

namespace {

FrameSinkCreateFunction frameSinkFactory()
{
    static const FrameSinkCreateFunction create
        = resolvePluginFunction<FrameSinkCreateFunction>(kVideoFramesPluginName, kFrameSinkCreateSymbol);
    return create;
}

} // namespace

VideoFrameView::VideoFrameView(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

VideoFrameView::~VideoFrameView()
{
    // The sink's thread calls this object until the sink is gone.
    delete m_sink.data();
}

void VideoFrameView::componentComplete()
{
    QQuickItem::componentComplete();
    noteTarget();
    if (const FrameSinkCreateFunction create = frameSinkFactory()) {
        m_sink = create(this, this);
        emit videoSinkChanged();
    }
}

void VideoFrameView::setFillMode(int mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    noteTarget();
    emit fillModeChanged();
}

void VideoFrameView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        noteTarget();
}

void VideoFrameView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        noteTarget();
}

// Tells the converting thread the size and mode frames are wanted in; a paused video's
// frame is fitted again here, since no new one comes.
void VideoFrameView::noteTarget()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    const auto mode = static_cast<Qt::AspectRatioMode>(qBound(0, m_fillMode, 2));
    {
        QMutexLocker lock(&m_mutex);
        if (pixels == m_targetPixels && mode == m_targetMode)
            return;
        m_targetPixels = pixels;
        m_targetMode = mode;
    }
    if (!m_source.isNull()) {
        m_shown = fitted(m_source, pixels, mode);
        m_textureDirty = true;
        update();
    }
}

QSize VideoFrameView::convertedSize(QSize frame) const
{
    QSize pixels;
    Qt::AspectRatioMode mode;
    {
        QMutexLocker lock(&m_mutex);
        pixels = m_targetPixels;
        mode = m_targetMode;
    }
    if (frame.isEmpty() || pixels.isEmpty())
        return frame;
    // Covering frames are cropped to the area afterwards.
    return frame.scaled(pixels, mode);
}

void VideoFrameView::presentFrame(const QImage &frame)
{
    QSize pixels;
    Qt::AspectRatioMode mode;
    {
        QMutexLocker lock(&m_mutex);
        pixels = m_targetPixels;
        mode = m_targetMode;
    }
    const QImage shown = fitted(frame, pixels, mode);
    {
        QMutexLocker lock(&m_mutex);
        m_arrived = shown;
        m_arrivedSource = frame;
        m_hasArrived = true;
    }
    // One wake-up of the UI thread for any number of frames that came meanwhile.
    if (!m_takePosted.exchange(true))
        QMetaObject::invokeMethod(this, &VideoFrameView::takeFrame, Qt::QueuedConnection);
}

void VideoFrameView::takeFrame()
{
    m_takePosted = false;
    const bool had = hasFrame();
    {
        QMutexLocker lock(&m_mutex);
        if (!m_hasArrived)
            return;
        m_shown = std::exchange(m_arrived, QImage());
        m_source = std::exchange(m_arrivedSource, QImage());
        m_hasArrived = false;
    }
    m_textureDirty = true;
    update();
    if (had != hasFrame())
        emit hasFrameChanged();
}

QImage VideoFrameView::fitted(const QImage &frame, QSize pixels, Qt::AspectRatioMode mode)
{
    if (frame.isNull() || pixels.isEmpty() || frame.size() == pixels)
        return frame;
    if (mode == Qt::KeepAspectRatioByExpanding) {
        const QImage covering = frame.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return covering.copy((covering.width() - pixels.width()) / 2, (covering.height() - pixels.height()) / 2,
                             pixels.width(), pixels.height());
    }
    const QSize size = frame.size().scaled(pixels, mode);
    if (size == frame.size())
        return frame;
    return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRectF VideoFrameView::placement(QSizeF image, QSizeF area, Qt::AspectRatioMode mode)
{
    if (image.isEmpty() || area.isEmpty() || mode != Qt::KeepAspectRatio)
        return QRectF(QPointF(0, 0), area);
    const QSizeF size = image.scaled(area, Qt::KeepAspectRatio);
    return QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

QSGImageNode *VideoFrameView::imageNode(QQuickItem *item, QSGNode *old, const QImage &image, bool &dirty)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (image.isNull() || item->width() <= 0 || item->height() <= 0 || !item->window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = item->window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        dirty = true;
    }
    if (dirty) {
        node->setTexture(item->window()->createTextureFromImage(image));
        dirty = false;
    }
    return node;
}

QSGNode *VideoFrameView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QSGImageNode *node = imageNode(this, old, m_shown, m_textureDirty);
    if (!node)
        return nullptr;
    const auto mode = static_cast<Qt::AspectRatioMode>(qBound(0, m_fillMode, 2));
    node->setRect(placement(m_shown.size(), size(), mode));
    node->setSourceRect(QRectF(QPointF(0, 0), m_shown.size()));
    return node;
}
