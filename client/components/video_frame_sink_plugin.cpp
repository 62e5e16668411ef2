#include "video_frame_target.h"

#include <QMutex>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWaitCondition>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// FFmpeg's name of a frame format the converter reads, with the chroma planes of YV12
// swapped; AV_PIX_FMT_NONE for the rest, which Qt converts.
AVPixelFormat ffmpegFormat(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
        return AV_PIX_FMT_YUV420P;
    case QVideoFrameFormat::Format_YUV422P:
        return AV_PIX_FMT_YUV422P;
    case QVideoFrameFormat::Format_NV12:
        return AV_PIX_FMT_NV12;
    case QVideoFrameFormat::Format_NV21:
        return AV_PIX_FMT_NV21;
    case QVideoFrameFormat::Format_UYVY:
        return AV_PIX_FMT_UYVY422;
    case QVideoFrameFormat::Format_YUYV:
        return AV_PIX_FMT_YUYV422;
    case QVideoFrameFormat::Format_Y8:
        return AV_PIX_FMT_GRAY8;
    case QVideoFrameFormat::Format_P010:
        return AV_PIX_FMT_P010LE;
    case QVideoFrameFormat::Format_P016:
        return AV_PIX_FMT_P016LE;
    case QVideoFrameFormat::Format_YUV420P10:
        return AV_PIX_FMT_YUV420P10LE;
    case QVideoFrameFormat::Format_ARGB8888:
        return AV_PIX_FMT_ARGB;
    case QVideoFrameFormat::Format_XRGB8888:
        return AV_PIX_FMT_0RGB;
    case QVideoFrameFormat::Format_BGRA8888:
        return AV_PIX_FMT_BGRA;
    case QVideoFrameFormat::Format_BGRX8888:
        return AV_PIX_FMT_BGR0;
    case QVideoFrameFormat::Format_ABGR8888:
        return AV_PIX_FMT_ABGR;
    case QVideoFrameFormat::Format_XBGR8888:
        return AV_PIX_FMT_0BGR;
    case QVideoFrameFormat::Format_RGBA8888:
        return AV_PIX_FMT_RGBA;
    case QVideoFrameFormat::Format_RGBX8888:
        return AV_PIX_FMT_RGB0;
    default:
        return AV_PIX_FMT_NONE;
    }
}

bool isYuv(QVideoFrameFormat::PixelFormat format) { return format >= QVideoFrameFormat::Format_AYUV; }

// A sink whose frames become images of the target's size on its own thread, the newest one
// waiting. Converting here, on the processor, keeps Qt's own conversion from going through
// OpenGL, which under a software rasterizer costs several times more.
class FrameSink : public QVideoSink {
public:
    FrameSink(VideoFrameTarget *target, QObject *parent) : QVideoSink(parent), m_target(target)
    {
        // Emitted on whichever thread the decoder delivers on: only the frame is kept there.
        connect(this, &QVideoSink::videoFrameChanged, this, &FrameSink::take, Qt::DirectConnection);
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->setObjectName(QStringLiteral("VideoFrames"));
        m_thread->start();
    }

    ~FrameSink() override
    {
        disconnect(this, &QVideoSink::videoFrameChanged, this, &FrameSink::take);
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_pending = QVideoFrame();
        }
        m_wake.wakeOne();
        m_thread->wait();
        sws_freeContext(m_scaler);
    }

private:
    void take(const QVideoFrame &frame)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_pending = frame;
            m_hasPending = true;
        }
        m_wake.wakeOne();
    }

    void run()
    {
        for (;;) {
            QVideoFrame frame;
            {
                QMutexLocker lock(&m_mutex);
                while (!m_hasPending && !m_stopping)
                    m_wake.wait(&m_mutex);
                if (m_stopping)
                    return;
                frame = m_pending;
                m_pending = QVideoFrame();
                m_hasPending = false;
            }
            // An invalid frame clears the view (the player stopped or changed source).
            m_target->presentFrame(frame.isValid() ? convert(frame, m_target->convertedSize(frame.size())) : QImage());
        }
    }

    QImage convert(QVideoFrame frame, QSize size)
    {
        const QVideoFrameFormat::PixelFormat pixelFormat = frame.pixelFormat();
        const AVPixelFormat in = ffmpegFormat(pixelFormat);
        if (in == AV_PIX_FMT_NONE || size.isEmpty() || !frame.map(QVideoFrame::ReadOnly)) {
            const QImage image = frame.toImage();
            return size.isEmpty() || image.size() == size
                ? image
                : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        const QSize from = frame.size();
        m_scaler = sws_getCachedContext(m_scaler, from.width(), from.height(), in, size.width(), size.height(),
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler) {
            frame.unmap();
            return frame.toImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (isYuv(pixelFormat)) {
            const QVideoFrameFormat format = frame.surfaceFormat();
            const int space = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709 ? SWS_CS_ITU709
                : format.colorSpace() == QVideoFrameFormat::ColorSpace_BT2020            ? SWS_CS_BT2020
                                                                                         : SWS_CS_ITU601;
            const int fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full ? 1 : 0;
            sws_setColorspaceDetails(m_scaler, sws_getCoefficients(space), fullRange,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        const uint8_t *planes[4] = {};
        int strides[4] = {};
        for (int i = 0; i < frame.planeCount() && i < 4; ++i) {
            planes[i] = frame.bits(i);
            strides[i] = frame.bytesPerLine(i);
        }
        if (pixelFormat == QVideoFrameFormat::Format_YV12) {
            std::swap(planes[1], planes[2]);
            std::swap(strides[1], strides[2]);
        }
        // BGRA bytes are what QImage's 32-bit formats hold on this little-endian machine.
        QImage out(size, isYuv(pixelFormat) ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        uint8_t *target[4] = {out.bits()};
        const int targetStrides[4] = {int(out.bytesPerLine())};
        sws_scale(m_scaler, planes, strides, 0, from.height(), target, targetStrides);
        frame.unmap();
        return out;
    }

    VideoFrameTarget *m_target;
    std::unique_ptr<QThread> m_thread;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QVideoFrame m_pending;
    bool m_hasPending = false;
    bool m_stopping = false;
    // Used on the converting thread only.
    SwsContext *m_scaler = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT QObject *vesk_create_frame_sink(VideoFrameTarget *target, QObject *parent)
{
    return new FrameSink(target, parent);
}
