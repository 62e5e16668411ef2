#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>

// The base of the sticker players: draws the frames its worker jobs deliver, ticks only
// while it is on screen and at most one frame job is in flight.
class StickerFrameItem : public QQuickPaintedItem {
    Q_OBJECT
    // The sticker file.
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY fileIdChanged)
    // The player shows its own frames.
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    // Loading, parsing or decoding failed: the caller shows the still image.
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    // Frames are being decoded now (on screen and playing).
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)

public:
    explicit StickerFrameItem(QQuickItem *parent = nullptr);

    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 fileId);
    bool playing() const { return m_playing; }
    bool failed() const { return m_failed; }
    bool decoding() const { return m_decoding; }
    // How many frames were drawn so far.
    int framesShown() const { return m_framesShown; }
    // Whether any part of the item can be seen in its window.
    bool isOnScreen() const;

    void paint(QPainter *painter) override;

signals:
    void fileIdChanged();
    void stateChanged();
    void decodingChanged();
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
    double elapsedSeconds() const { return m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0; }
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void tick();
    void updateDecoding();

    qint64 m_fileId = 0;
    bool m_playing = false;
    bool m_failed = false;
    bool m_decoding = false;
    bool m_readyNotified = false;
    bool m_frameInFlight = false;
    int m_framesShown = 0;
    QImage m_frame;
    QTimer m_tick;
    QElapsedTimer m_clock;
};
