/*
 * Shows an ImageEditModel's preview and overlay and feeds the model this item's size and
 * left-button drags, keeping no edit state here. The model's overlayChanged and imageChanged
 * signals schedule a repaint, and paint then reads whatever the model holds at that moment.
 */
#include "image_edit_canvas.h"

#include <QMouseEvent>
#include <QPainter>

ImageEditCanvas::ImageEditCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void ImageEditCanvas::setModel(ImageEditModel *model)
{
    if (model == m_model)
        return;
    // Without this the replaced model would go on repainting the item.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &ImageEditModel::overlayChanged, this, [this] { update(); });
        connect(m_model, &ImageEditModel::imageChanged, this, [this] { update(); });
        // A model set after the item got its size would otherwise wait for the next resize to lay
        // out its image.
        m_model->setViewport(size());
    }
    emit modelChanged();
    update();
}

void ImageEditCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (m_model)
        m_model->setViewport(newGeometry.size());
    update();
}

void ImageEditCanvas::paint(QPainter *painter)
{
    if (!m_model || m_model->preview().isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(m_model->imageRect(), m_model->preview());
    m_model->paintOverlay(*painter, size());
}

void ImageEditCanvas::mousePressEvent(QMouseEvent *event)
{
    if (!m_model)
        return QQuickPaintedItem::mousePressEvent(event);
    event->accept();
    m_model->panStart(event->position());
}

void ImageEditCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_model)
        m_model->panUpdate(event->position());
}

void ImageEditCanvas::mouseReleaseEvent(QMouseEvent *)
{
    if (m_model)
        m_model->panEnd();
}

void ImageEditCanvas::mouseUngrabEvent()
{
    // A lost grab brings no release, so the drag ends here; a second panEnd is harmless, as it
    // just resets fields.
    if (m_model)
        m_model->panEnd();
}
