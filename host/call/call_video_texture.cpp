/*
 * Turns I420 frames into 32-bit images and publishes them under a registry id taken at
 * construction. updateWithI420 picks a buffer, converts the frame into it under the mutex, with a
 * quarter turn if asked, and publishes the shared image after unlocking. Two buffers alternate, so
 * a frame still held by a reader is not overwritten. dispose, also run by the destructor, gives up
 * the id and ends updates.
 */
#include "call_video_texture.h"

#include "call_video_frames.h"
#include "platform/video_texture_registry.h"

#include <cstring>

CallVideoTexture::CallVideoTexture(VideoTextureRegistry &registry)
    : m_registry(registry),
      m_textureId(registry.create())
{}

CallVideoTexture::CallVideoTexture() : CallVideoTexture(VideoTextureRegistry::shared()) {}

CallVideoTexture::~CallVideoTexture() { dispose(); }

int CallVideoTexture::width() const
{
    std::lock_guard lock(m_mutex);
    return m_width;
}

int CallVideoTexture::height() const
{
    std::lock_guard lock(m_mutex);
    return m_height;
}

// The caller holds m_mutex, since the buffers and m_last change here.
QImage &CallVideoTexture::freeBuffer(int width, int height)
{
    // The one published last is still the registry's newest frame; the other is free once the
    // views have taken the newer one.
    QImage &spare = m_buffers[1 - m_last];
    // isDetached is false while someone still shares this image. Replacing it leaves them their
    // old pixels and spares the later bits() call a deep copy.
    if (spare.isNull() || !spare.isDetached() || spare.width() != width || spare.height() != height)
        spare = QImage(width, height, QImage::Format_ARGB32);
    m_last = 1 - m_last;
    return spare;
}

bool CallVideoTexture::updateWithI420(const uint8_t *data, int64_t size, int width, int height, int rotation)
{
    if (!data || width < 1 || height < 1)
        return false;
    const bool turned = rotation == 90 || rotation == 270;
    const int outW = turned ? height : width;
    const int outH = turned ? width : height;
    const std::size_t need = CallVideoFrames::i420Size(width, height);
    // The sign is tested first, since a negative size cast to unsigned would pass as huge.
    if (size < 0 || static_cast<uint64_t>(size) < need)
        return false;
    bool changed = false;
    QImage frame;
    {
        std::lock_guard lock(m_mutex);
        // Tested under the lock: dispose sets the flag before locking to clear the buffers, so no
        // update can fill them again afterwards.
        if (m_disposed)
            return false;
        QImage &image = freeBuffer(outW, outH);
        if (image.isNull())
            return false;
        changed = outW != m_width || outH != m_height;
        m_width = outW;
        m_height = outH;
        uint8_t *out = image.bits();
        const auto stride = static_cast<std::size_t>(image.bytesPerLine());
        if (turned) {
            m_scratch.resize(static_cast<std::size_t>(width) * height * 4);
            CallVideoFrames::i420ToBgra(data, need, width, height, m_scratch.data());
            for (int y = 0; y < height; ++y) {
                const uint8_t *src = m_scratch.data() + static_cast<std::size_t>(y) * width * 4;
                for (int x = 0; x < width; ++x, src += 4) {
                    // For 90 the picture turns clockwise: the top-left source pixel lands in row
                    // 0, last column. For 270 it lands in the last row, column 0.
                    const int r = rotation == 90 ? x : width - 1 - x;
                    const int c = rotation == 90 ? height - 1 - y : y;
                    uint8_t *dst = out + static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c) * 4;
                    dst[0] = src[0];
                    dst[1] = src[1];
                    dst[2] = src[2];
                    dst[3] = 255;
                }
            }
        } else if (stride == static_cast<std::size_t>(width) * 4) {
            CallVideoFrames::i420ToBgra(data, need, width, height, out);
        } else {
            m_scratch.resize(static_cast<std::size_t>(width) * height * 4);
            CallVideoFrames::i420ToBgra(data, need, width, height, m_scratch.data());
            for (int y = 0; y < height; ++y)
                std::memcpy(out + static_cast<std::size_t>(y) * stride,
                            m_scratch.data() + static_cast<std::size_t>(y) * width * 4,
                            static_cast<std::size_t>(width) * 4);
        }
        // Shares the pixels and raises their reference count, which freeBuffer later sees through
        // isDetached.
        frame = image;
    }
    // After the lock; the registry drops frames of an id it no longer has.
    m_registry.publish(m_textureId, frame);
    return changed;
}

void CallVideoTexture::dispose()
{
    // The exchange lets one caller through, so an explicit dispose followed by the destructor
    // releases the id once.
    if (m_disposed.exchange(true))
        return;
    m_registry.dispose(m_textureId);
    std::lock_guard lock(m_mutex);
    m_buffers[0] = QImage();
    m_buffers[1] = QImage();
}
