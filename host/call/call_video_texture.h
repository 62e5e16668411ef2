#pragma once

#include "call_texture_registry.h"

#include <QImage>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One video stream of a call (the remote party, or the local camera or screen preview):
// converts each I420 frame into a shared BGRA image, turned a quarter turn when the frame
// says 90 or 270, and tells the registry that a new frame is there. Frames come from any
// thread; the renderer reads the image through the registry.
class CallVideoTexture final : public CallExternalTexture {
public:
    explicit CallVideoTexture(std::shared_ptr<CallTextureRegistry> registry);
    ~CallVideoTexture() override;
    CallVideoTexture(const CallVideoTexture &) = delete;
    CallVideoTexture &operator=(const CallVideoTexture &) = delete;

    // Shows one I420 frame (chroma planes (w + 1) / 2 × (h + 1) / 2); answers true when the
    // shown size changed, the first frame included. A frame without data, of a size below
    // 1 × 1, shorter than its size needs or after dispose is refused (false, nothing shown).
    bool updateWithI420(const uint8_t *data, int64_t size, int width, int height, int rotation);
    QImage copyPixelBuffer() override;
    // Unregisters the texture; later frames are refused. Runs once; also on destruction.
    void dispose();

    int64_t textureId() const { return m_textureId; }
    int width() const;
    int height() const;

private:
    std::shared_ptr<CallTextureRegistry> m_registry;
    mutable std::mutex m_mutex;
    QImage m_pixelBuffer;
    std::vector<uint8_t> m_rotScratch;
    int m_width = 0;
    int m_height = 0;
    int64_t m_textureId = 0;
    std::atomic<bool> m_disposed{false};
};
