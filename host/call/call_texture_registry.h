#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <mutex>

// A texture that the renderer draws: it hands out its current frame on request.
class CallExternalTexture {
public:
    virtual ~CallExternalTexture() = default;
    // The current frame as 32-bit BGRA (QImage::Format_ARGB32 on this little-endian machine),
    // shared rather than copied; a null image before the first frame.
    virtual QImage copyPixelBuffer() = 0;
};

// The host's registry of call video textures: an id for each registered texture, a
// "frame available" notice when one has a new frame, and the frame of an id for the
// renderer. Safe from any thread; the notice arrives on the registry's own thread.
class CallTextureRegistry : public QObject {
    Q_OBJECT
public:
    explicit CallTextureRegistry(QObject *parent = nullptr);

    // Ids count up from 1 and are never reused.
    qint64 registerTexture(CallExternalTexture *texture);
    void unregisterTexture(qint64 id);
    void textureFrameAvailable(qint64 id);
    // The current frame of a registered texture, or a null image.
    QImage frame(qint64 id);
    bool isRegistered(qint64 id) const;

signals:
    void frameAvailable(qint64 id);
    void textureUnregistered(qint64 id);

private:
    mutable std::recursive_mutex m_mutex;
    QHash<qint64, CallExternalTexture *> m_textures;
    qint64 m_nextId = 1;
};
