/*
 * Draws the newest frame of one registered texture. The registry is picked up at construction; its
 * signals only schedule a repaint, and updatePaintNode then fetches the frame itself, so several
 * signals before one repaint cost a single texture upload.
 */
#include "call_video_texture_item.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <mutex>

namespace {

std::mutex registryMutex;
std::shared_ptr<CallTextureRegistry> sharedRegistry;

} // namespace

CallVideoTextureItem::CallVideoTextureItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    connectRegistry();
}

void CallVideoTextureItem::setRegistry(std::shared_ptr<CallTextureRegistry> registry)
{
    std::lock_guard lock(registryMutex);
    sharedRegistry = std::move(registry);
}

void CallVideoTextureItem::registerQmlType()
{
    qmlRegisterType<CallVideoTextureItem>("Vesk.Host.Call", 1, 0, "CallVideoTexture");
}

void CallVideoTextureItem::connectRegistry()
{
    {
        std::lock_guard lock(registryMutex);
        // The registry is taken once, at construction: a later setRegistry leaves this item on the
        // one it has.
        m_registry = sharedRegistry;
    }
    if (!m_registry)
        return;
    // With this as the context, a signal sent from another thread is queued to the item's own
    // thread, where update may be called.
    connect(m_registry.get(), &CallTextureRegistry::frameAvailable, this, [this](qint64 id) {
        if (id == m_textureId)
            update();
    });
    connect(m_registry.get(), &CallTextureRegistry::textureUnregistered, this, [this](qint64 id) {
        if (id == m_textureId)
            update();
    });
}

void CallVideoTextureItem::setTextureId(qint64 id)
{
    if (id == m_textureId)
        return;
    m_textureId = id;
    emit textureIdChanged();
    update();
}

QSGNode *CallVideoTextureItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const QImage frame = m_registry && m_textureId ? m_registry->frame(m_textureId) : QImage();
    if (frame.isNull() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGSimpleTextureNode *>(old);
    if (!node) {
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    // The frame is copied into a new texture; the old one goes with setTexture.
    node->setTexture(window()->createTextureFromImage(frame));
    // A 1280 × 720 frame in a 400 × 400 item becomes 400 × 225, placed 87.5 down.
    const QSizeF fitted = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    if (frame.size() != m_frameSize) {
        m_frameSize = frame.size();
        // Painting can run on the render thread, so the signal is queued to reach QML on the
        // item's thread.
        QMetaObject::invokeMethod(this, &CallVideoTextureItem::frameSizeChanged, Qt::QueuedConnection);
    }
    return node;
}
