#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>

// The process's video textures by id: a producer (a camera, a screen capture, a remote
// stream) publishes its newest frame from any thread, and the views that draw the id hear
// "frame available" on the registry's thread and take the frame when they draw.
class VideoTextureRegistry : public QObject {
    Q_OBJECT
public:
    static VideoTextureRegistry &shared();

    // A new id (never 0).
    qint64 create();
    void dispose(qint64 id);
    bool contains(qint64 id) const;
    // Keeps the frame as the id's newest; ignored for an id that is not registered.
    void publish(qint64 id, const QImage &frame);
    // The newest frame, or a null image.
    QImage frame(qint64 id) const;

signals:
    void frameAvailable(qint64 id);
    void disposed(qint64 id);

private:
    void announce(qint64 id);

    mutable QMutex m_lock;
    QHash<qint64, QImage> m_frames;
    QSet<qint64> m_pending;
    qint64 m_next = 0;
};
