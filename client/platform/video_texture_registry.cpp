/*
 * Keeps the newest frame of each registered id under one mutex and announces it by a queued call
 * on the registry's thread, which is the thread that first calls shared(). Signals go out after
 * the lock is released, because the mutex is not recursive and a directly connected slot may call
 * frame().
 */
#include "video_texture_registry.h"

#include <QCoreApplication>
#include <QMutexLocker>

VideoTextureRegistry &VideoTextureRegistry::shared()
{
    static auto *registry = new VideoTextureRegistry;
    return *registry;
}

qint64 VideoTextureRegistry::create()
{
    QMutexLocker lock(&m_lock);
    const qint64 id = ++m_next;
    m_frames.insert(id, QImage());
    return id;
}

void VideoTextureRegistry::dispose(qint64 id)
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_frames.remove(id))
            return;
        // A notice still queued for the id then finds nothing pending and stays silent.
        m_pending.remove(id);
    }
    emit disposed(id);
}

bool VideoTextureRegistry::contains(qint64 id) const
{
    QMutexLocker lock(&m_lock);
    return m_frames.contains(id);
}

void VideoTextureRegistry::publish(qint64 id, const QImage &frame)
{
    {
        QMutexLocker lock(&m_lock);
        const auto it = m_frames.find(id);
        if (it == m_frames.end())
            return;
        *it = frame;
        // One notice in flight per id: a fast producer does not flood the receiving thread.
        if (m_pending.contains(id))
            return;
        m_pending.insert(id);
    }
    QMetaObject::invokeMethod(
        this, [this, id] { announce(id); }, Qt::QueuedConnection);
}

void VideoTextureRegistry::announce(qint64 id)
{
    {
        QMutexLocker lock(&m_lock);
        // Cleared before the signal, so a later frame queues its own notice.
        if (!m_pending.remove(id))
            return;
    }
    emit frameAvailable(id);
}

QImage VideoTextureRegistry::frame(qint64 id) const
{
    QMutexLocker lock(&m_lock);
    return m_frames.value(id);
}
