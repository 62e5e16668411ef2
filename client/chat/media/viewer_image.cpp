/*
 * Every change of a source goes through reload(), which decodes the mini thumbnail at once on the
 * calling thread and the file on a worker. Both results reach show(), which stores the image and
 * schedules a repaint, and updatePaintNode() then uploads it as a texture. m_generation ties a
 * worker's answer to the reload that asked for it, so late answers are dropped.
 */
#include "viewer_image.h"

#include "components/scaled_image.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtConcurrent/QtConcurrent>

namespace {

QImage decodeMini(const QByteArray &bytes, QSize target)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    // Only ever scales down: a thumbnail smaller than the target, or a target not set yet, keeps
    // its natural size.
    if (natural.isValid() && target.isValid()
        && (natural.width() > target.width() || natural.height() > target.height()))
        reader.setScaledSize(ScaledImage::fitWithin(natural, target));
    return reader.read();
}

} // namespace

ViewerImage::ViewerImage(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

ViewerImage::~ViewerImage() = default;

QImage ViewerImage::decodeFile(const QString &path, QSize target)
{
    if (!target.isValid() || target.isEmpty())
        return {};
    QImage image = ScaledImage::decode(path, [target](QSize source) { return ScaledImage::fitWithin(source, target); });
    // A null image passes through unconverted, which is how reload() recognises a failed decode.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void ViewerImage::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit sourceChanged();
    reload();
}

void ViewerImage::setMiniThumbnail(const QByteArray &bytes)
{
    if (bytes == m_mini)
        return;
    m_mini = bytes;
    emit sourceChanged();
    reload();
}

void ViewerImage::setTargetPixels(QSize pixels)
{
    if (pixels == m_target)
        return;
    m_target = pixels;
    emit sourceChanged();
    reload();
}

void ViewerImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A new size only repaints the image already decoded; a new decode needs a change of
    // targetPixels.
    update();
}

void ViewerImage::componentComplete()
{
    QQuickItem::componentComplete();
    // Setters called earlier only stored their values, so the first decode starts here with all of
    // them in place.
    reload();
}

void ViewerImage::reload()
{
    if (!isComponentComplete())
        return;
    // Counted up before the early return below, so that clearing the path also drops a decode
    // still running.
    const int generation = ++m_generation;
    // A file already shown stays until the next one is decoded, rather than flashing back to the
    // thumbnail.
    if (m_status != Ready && !m_mini.isEmpty())
        show(decodeMini(m_mini, m_target), Thumbnail);
    if (m_path.isEmpty() || !m_target.isValid() || m_target.isEmpty())
        return;
    // The decode runs on a worker; a newer source or a gone item drops its answer.
    QPointer<ViewerImage> self(this);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher, generation] {
        watcher->deleteLater();
        if (!self || generation != self->m_generation)
            return;
        QImage image = watcher->result();
        // A failed file keeps the thumbnail if that is on show; otherwise the picture is cleared,
        // so an older file does not stand in for this one.
        if (image.isNull())
            self->show(self->m_status == Thumbnail ? self->m_image : QImage(), Failed);
        else
            self->show(std::move(image), Ready);
    });
    // Set after the connection, so a decode that ends quickly is not missed. The worker gets
    // copies of the path and size and never touches the item.
    watcher->setFuture(QtConcurrent::run(&ViewerImage::decodeFile, m_path, m_target));
}

void ViewerImage::show(QImage image, Status status)
{
    m_image = std::move(image);
    m_imageChanged = true;
    update();
    // Ready is announced each time, even after Ready, because decodedSize shares this signal and
    // may have changed.
    if (status != m_status || status == Ready) {
        m_status = status;
        emit statusChanged();
    }
}

// Runs on the scene graph's render thread while the GUI thread is blocked, so m_image can be read
// without a lock.
QSGNode *ViewerImage::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_image.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it gets another or is destroyed, so replacing one
        // below leaks nothing.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet and needs an upload even if the image did not change.
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    // The file fitted whole and centred, aspect kept; the mini thumbnail at its own size.
    const QSizeF fitted = m_status == Ready ? QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio)
                                            : QSizeF(m_image.size()).boundedTo(size());
    // In an 800 by 600 item a Ready picture of 400 by 200 grows to 800 by 400 at y = 100, while a
    // thumbnail of 40 by 20 keeps its size at (380, 290).
    node->setRect(
        QRectF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()));
    return node;
}
