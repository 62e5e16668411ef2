/*
 * Plays a sticker by asking the subclass for one frame at a time and painting the last one
 * delivered. startPlaying begins the cycle: each tick calls startFrame, and frameDone stores the
 * result and requests a repaint. updateDecoding decides whether the item is on the shared frame
 * clock, and changes of file, geometry, visibility, scene or play state all lead to it.
 */
#include "sticker_frame_item.h"

#include "components/window_scene.h"
#include "decoded_file_image.h"
#include "platform/clock.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

StickerFrameItem::StickerFrameItem(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

// The clock holds a raw pointer to this item, so the item must leave it before it is gone.
StickerFrameItem::~StickerFrameItem() { StickerFrameClock::shared().remove(this); }

void StickerFrameItem::setFileId(qint64 fileId)
{
    if (fileId == m_fileId)
        return;
    m_fileId = fileId;
    emit fileIdChanged();
    unload();
    m_frame = QImage();
    m_playing = false;
    m_failed = false;
    m_readyNotified = false;
    m_frameInFlight = false;
    emit stateChanged();
    // m_playing is false by now, so this takes the item off the frame clock.
    updateDecoding();
    update();
    // Before completion the load is left to componentComplete, so that a file id set during
    // creation is not loaded twice.
    if (isComponentComplete() && m_fileId != 0)
        load();
}

void StickerFrameItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    followWindow();
    if (m_fileId != 0)
        load();
}

void StickerFrameItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange)
        followWindow();
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateDecoding();
}

void StickerFrameItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    updateDecoding();
}

void StickerFrameItem::followWindow()
{
    WindowSceneState *scene = WindowSceneState::of(window());
    if (scene == m_scene)
        return;
    disconnect(m_sceneChanged);
    // This connection belongs to the old window; updateDecoding makes a new one if it is still
    // needed.
    disconnect(m_windowFrames);
    m_scene = scene;
    if (scene)
        m_sceneChanged = connect(scene, &WindowSceneState::changed, this, &StickerFrameItem::updateDecoding);
}

bool StickerFrameItem::isOnScreen() const
{
    QQuickWindow *w = window();
    if (!w || !isVisible() || !w->isVisible())
        return false;
    if (!WindowSceneAttached::insideWindow(this))
        return false;
    return !(m_scene && m_scene->covers(this));
}

bool StickerFrameItem::onFrameClock() const
{
    return StickerFrameClock::shared().contains(const_cast<StickerFrameItem *>(this));
}

double StickerFrameItem::elapsedSeconds() const
{
    return m_playing ? double(Clock::shared().nowMs() - m_startMs) / 1000.0 : 0;
}

void StickerFrameItem::startPlaying(double frameInterval)
{
    m_playing = true;
    m_failed = false;
    m_startMs = Clock::shared().nowMs();
    // The interval comes in seconds: 0.04 becomes 40 ms, and anything below 0.001 is raised to 1
    // ms.
    m_intervalMs = std::max(1.0, frameInterval * 1000);
    emit stateChanged();
    tick();
}

void StickerFrameItem::tick()
{
    updateDecoding();
    // A tick during a running job is dropped, not queued, so slow decoding lowers the frame rate
    // instead of piling up jobs.
    if (!m_decoding || m_frameInFlight)
        return;
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up to whole device pixels: a width of 50.5 at a ratio of 1.5 is 75.75, so 76.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty())
        return;
    // Set only after the size check, since without a started job no frameDone would clear it.
    m_frameInFlight = true;
    startFrame(pixels);
}

void StickerFrameItem::frameDone(const QImage &frame)
{
    m_frameInFlight = false;
    if (!m_playing)
        return;
    if (frame.isNull()) {
        markFailed();
        return;
    }
    m_frame = frame;
    ++m_framesShown;
    update();
    notifyReadyOnce();
}

void StickerFrameItem::markFailed()
{
    if (m_failed)
        return;
    m_playing = false;
    m_failed = true;
    m_frame = QImage();
    emit stateChanged();
    updateDecoding();
    update();
}

void StickerFrameItem::notifyReadyOnce()
{
    if (m_readyNotified)
        return;
    m_readyNotified = true;
    emit ready();
}

void StickerFrameItem::updateDecoding()
{
    // Items made from C++ get no scene change for their first window.
    followWindow();
    // Seen: playing, on screen and uncovered, in a shown and active window.
    const bool decoding = m_playing && m_scene && m_scene->active() && isOnScreen();
    StickerFrameClock &clock = StickerFrameClock::shared();
    if (decoding) {
        // Repeating this on every tick is harmless: with the same interval the clock keeps the
        // entry and its due time.
        clock.add(this, m_intervalMs);
        disconnect(m_windowFrames);
    } else {
        clock.remove(this);
        // Only a change on screen can bring it back into view, and each one draws a frame.
        if (m_playing && window() && !m_windowFrames)
            m_windowFrames = connect(window(), &QQuickWindow::afterAnimating, this, &StickerFrameItem::updateDecoding);
        else if (!m_playing || !window())
            disconnect(m_windowFrames);
    }
    // Compared only after the clock was told, since a new interval must reach it even while
    // decoding stays true.
    if (decoding == m_decoding)
        return;
    m_decoding = decoding;
    emit decodingChanged();
}

void StickerFrameItem::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
    emit tintChanged();
}

void StickerFrameItem::paint(QPainter *painter)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Fitted and centred: a 512x256 frame in a 100x100 item is drawn 100x50, 25 from the top.
    const QSizeF shown = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    painter->drawImage(target, DecodedFileImage::tinted(m_frame, m_tint));
}
