#include "media_engine_plugin.h"
#include "video_frame_target.h"

#include <QMutex>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWaitCondition>

namespace {

// A sink whose frames become images on its own thread, the newest one waiting.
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
            m_target->presentFrame(frame.isValid() ? frame.toImage() : QImage());
        }
    }

    VideoFrameTarget *m_target;
    std::unique_ptr<QThread> m_thread;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QVideoFrame m_pending;
    bool m_hasPending = false;
    bool m_stopping = false;
};

} // namespace

extern "C" Q_DECL_EXPORT QObject *vesk_create_frame_sink(VideoFrameTarget *target, QObject *parent)
{
    return new FrameSink(target, parent);
}
