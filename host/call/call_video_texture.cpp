#include "call_video_texture.h"

#include "call_video_frames.h"

#include <cstring>

CallVideoTexture::CallVideoTexture(std::shared_ptr<CallTextureRegistry> registry) : m_registry(std::move(registry))
{
    m_textureId = m_registry->registerTexture(this);
}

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

bool CallVideoTexture::updateWithI420(const uint8_t *data, int64_t size, int width, int height, int rotation)
{
    if (!data || width < 1 || height < 1)
        return false;
    const bool turned = rotation == 90 || rotation == 270;
    const int outW = turned ? height : width;
    const int outH = turned ? width : height;
    const std::size_t need = CallVideoFrames::i420Size(width, height);
    if (size < 0 || static_cast<uint64_t>(size) < need)
        return false;
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return false;
        changed = outW != m_width || outH != m_height;
        if (m_pixelBuffer.isNull() || m_pixelBuffer.width() != outW || m_pixelBuffer.height() != outH) {
            QImage image(outW, outH, QImage::Format_ARGB32);
            if (image.isNull())
                return false;
            m_pixelBuffer = std::move(image);
            m_width = outW;
            m_height = outH;
        }
        // bits() copies first when the renderer still holds the last frame.
        uint8_t *out = m_pixelBuffer.bits();
        const auto stride = static_cast<std::size_t>(m_pixelBuffer.bytesPerLine());
        if (turned) {
            m_rotScratch.resize(static_cast<std::size_t>(width) * height * 4);
            CallVideoFrames::i420ToBgra(data, need, width, height, m_rotScratch.data());
            for (int y = 0; y < height; ++y) {
                const uint8_t *src = m_rotScratch.data() + static_cast<std::size_t>(y) * width * 4;
                for (int x = 0; x < width; ++x, src += 4) {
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
            m_rotScratch.resize(static_cast<std::size_t>(width) * height * 4);
            CallVideoFrames::i420ToBgra(data, need, width, height, m_rotScratch.data());
            for (int y = 0; y < height; ++y)
                std::memcpy(out + static_cast<std::size_t>(y) * stride,
                            m_rotScratch.data() + static_cast<std::size_t>(y) * width * 4,
                            static_cast<std::size_t>(width) * 4);
        }
    }
    // After the lock: the registry's lock is taken while the renderer reads a frame.
    if (!m_disposed)
        m_registry->textureFrameAvailable(m_textureId);
    return changed;
}

QImage CallVideoTexture::copyPixelBuffer()
{
    std::lock_guard lock(m_mutex);
    return m_pixelBuffer;
}

void CallVideoTexture::dispose()
{
    if (m_disposed.exchange(true))
        return;
    m_registry->unregisterTexture(m_textureId);
    std::lock_guard lock(m_mutex);
    m_pixelBuffer = QImage();
}
