#pragma once

#include "call_texture_registry.h"

#include <QPointer>
#include <QQuickItem>
#include <memory>

// Draws one call video texture of the host's registry, fitted into the item with its aspect
// kept, and redraws when the registry says the texture has a new frame. Without a frame
// (or a texture id that is not registered) it draws nothing.
class CallVideoTextureItem : public QQuickItem {
    Q_OBJECT
    // The registry's id of the texture to draw; 0 for none.
    Q_PROPERTY(qint64 textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)
    // Size of the last frame drawn (0 × 0 before the first).
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)
public:
    explicit CallVideoTextureItem(QQuickItem *parent = nullptr);

    // The registry every item draws from; set by the host before any item is made.
    static void setRegistry(std::shared_ptr<CallTextureRegistry> registry);
    // Registers the item for QML as Vesk.Host.Call's CallVideoTexture.
    static void registerQmlType();

    qint64 textureId() const { return m_textureId; }
    void setTextureId(qint64 id);
    QSize frameSize() const { return m_frameSize; }

signals:
    void textureIdChanged();
    void frameSizeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void connectRegistry();

    qint64 m_textureId = 0;
    QSize m_frameSize;
    std::shared_ptr<CallTextureRegistry> m_registry;
};
