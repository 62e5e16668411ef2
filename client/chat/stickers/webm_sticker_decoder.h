#pragma once

#include <QImage>
#include <QString>
#include <memory>

// Decodes the frames of a WEBM video sticker with its alpha plane: FFmpeg's demuxer and the
// libvpx decoders (FFmpeg's own VP9 decoder drops alpha). Use it from one thread at a time.
class WebmStickerDecoder {
public:
    ~WebmStickerDecoder();
    // Opens the file; nothing when it is not a video FFmpeg can decode.
    static std::unique_ptr<WebmStickerDecoder> open(const QString &path);

    // The next frame scaled to fit the size, starting over after the last one; a null
    // image when the file has no frame or decoding fails.
    QImage nextFrame(QSize size);
    // Seconds a frame is shown.
    double frameInterval() const { return m_frameInterval; }
    QSize videoSize() const;

private:
    struct Impl;
    WebmStickerDecoder();
    std::unique_ptr<Impl> d;
    double m_frameInterval = 1.0 / 30;
};
