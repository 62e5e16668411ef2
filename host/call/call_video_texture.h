#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class VideoTextureRegistry;

// One video stream of a call (the remote party, or the local camera or screen preview):
// converts each I420 frame into a BGRA image, turned a quarter turn when the frame says 90
// or 270, and publishes it under its id in the app's texture registry, which tells the views
// that draw the id. Frames come from any thread.
class CallVideoTexture final {
public:
    explicit CallVideoTexture(VideoTextureRegistry &registry);
    CallVideoTexture();
    ~CallVideoTexture();
    CallVideoTexture(const CallVideoTexture &) = delete;
    CallVideoTexture &operator=(const CallVideoTexture &) = delete;

    // Shows one I420 frame (chroma planes (w + 1) / 2 × (h + 1) / 2); answers true when the
    // shown size changed, the first frame included. A frame without data, of a size below
    // 1 × 1, shorter than its size needs or after dispose is refused (false, nothing shown).
    bool updateWithI420(const uint8_t *data, int64_t size, int width, int height, int rotation);
    // Takes the id out of the registry; later frames are refused. Runs once; also on
    // destruction.
    void dispose();

    int64_t textureId() const { return m_textureId; }
    int width() const;
    int height() const;

private:
    // A BGRA image of the size that no published frame still shares, so that writing into it
    // copies nothing.
    QImage &freeBuffer(int width, int height);

    VideoTextureRegistry &m_registry;
    const int64_t m_textureId;
    mutable std::mutex m_mutex;
    // Two images in turn: the registry keeps the last one published while the next is drawn.
    QImage m_buffers[2];
    int m_last = 1;
    std::vector<uint8_t> m_scratch;
    int m_width = 0;
    int m_height = 0;
    std::atomic<bool> m_disposed{false};
};
