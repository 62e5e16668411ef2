/*
 * Maps ids to textures under one mutex and turns calls from other threads into signals on the
 * registry's thread. The map holds bare pointers, so an owner must unregister a texture before
 * destroying it.
 */
#include "call_texture_registry.h"

CallTextureRegistry::CallTextureRegistry(QObject *parent) : QObject(parent) {}

qint64 CallTextureRegistry::registerTexture(CallExternalTexture *texture)
{
    std::lock_guard lock(m_mutex);
    const qint64 id = m_nextId++;
    m_textures.insert(id, texture);
    return id;
}

void CallTextureRegistry::unregisterTexture(qint64 id)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_textures.remove(id))
            return;
    }
    // Queued after the lock is released, so slots run neither inside the caller's call nor under
    // the mutex.
    QMetaObject::invokeMethod(
        this, [this, id] { emit textureUnregistered(id); }, Qt::QueuedConnection);
}

void CallTextureRegistry::textureFrameAvailable(qint64 id)
{
    if (!isRegistered(id))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Checked again because the texture may have been unregistered while this notice
            // waited.
            if (isRegistered(id))
                emit frameAvailable(id);
        },
        Qt::QueuedConnection);
}

QImage CallTextureRegistry::frame(qint64 id)
{
    // The lock keeps the texture registered while its frame is read.
    std::lock_guard lock(m_mutex);
    CallExternalTexture *texture = m_textures.value(id);
    return texture ? texture->copyPixelBuffer() : QImage();
}

bool CallTextureRegistry::isRegistered(qint64 id) const
{
    std::lock_guard lock(m_mutex);
    return m_textures.contains(id);
}
