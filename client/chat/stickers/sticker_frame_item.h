#pragma once

#include "sticker_frame_clock.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

class WindowSceneState;

// The base of the sticker players: draws the frames its worker jobs deliver, driven by the
// shared frame clock only while it can be seen (on screen, not under a sheet, its window
// shown and active), with at most one frame job in flight. While it cannot be seen nothing
// of it ticks; each frame its window draws checks it again.
class StickerFrameItem : public QQuickPaintedItem, private StickerFrameClient {
    Q_OBJECT
    // The sticker file.
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY fileIdChanged)
    // The player shows its own frames.
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    // Loading, parsing or decoding failed: the caller shows the still image.
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    // Frames are being decoded now (on screen and playing).
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)
    // Paints the frames in this colour where they are opaque; transparent for their own.
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)

public:
    explicit StickerFrameItem(QQuickItem *parent = nullptr);
    ~StickerFrameItem() override;

    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 fileId);
    bool playing() const { return m_playing; }
    bool failed() const { return m_failed; }
    bool decoding() const { return m_decoding; }
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    // How many frames were drawn so far.
    int framesShown() const { return m_framesShown; }
    // A frame job runs now.
    bool frameInFlight() const { return m_frameInFlight; }
    // The shared frame clock drives it now.
    bool onFrameClock() const;
    // Whether any part of the item can be seen in its window: inside it and its clipping
    // items, and not under a sheet that covers it.
    bool isOnScreen() const;
    // Frames a second it plays at now (0 before it plays).
    double frameRate() const { return m_intervalMs > 0 ? 1000 / m_intervalMs : 0; }

    void paint(QPainter *painter) override;

signals:
    void fileIdChanged();
    void stateChanged();
    void decodingChanged();
    void tintChanged();
    // Once a load: the player shows frames, or (video) it failed.
    void ready();

protected:
    // Starts a load of the current file; called again when the file changes.
    virtual void load() = 0;
    // Runs one frame job of the size in device pixels; calls frameDone when it ends.
    virtual void startFrame(QSize pixels) = 0;
    // The file changed: drops what the last load made.
    virtual void unload() = 0;

    void startPlaying(double frameInterval);
    void frameDone(const QImage &frame);
    void markFailed();
    void notifyReadyOnce();
    double elapsedSeconds() const;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void frameDue() override { tick(); }
    void tick();
    void updateDecoding();
    void followWindow();

    qint64 m_fileId = 0;
    bool m_playing = false;
    bool m_failed = false;
    bool m_decoding = false;
    bool m_readyNotified = false;
    bool m_frameInFlight = false;
    int m_framesShown = 0;
    QImage m_frame;
    QColor m_tint = Qt::transparent;
    double m_intervalMs = 0;
    qint64 m_startMs = 0;
    QPointer<WindowSceneState> m_scene;
    QMetaObject::Connection m_sceneChanged;
    QMetaObject::Connection m_windowFrames;
};
