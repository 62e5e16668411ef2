#pragma once

#include "video_frame_target.h"

#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <atomic>

// A video's frames as plain images, for the software scene graph, which cannot draw Qt
// Multimedia's own output. Its videoSink takes the place of a VideoOutput's: frames are
// converted and scaled to the item's pixels off the UI thread, and each new one redraws only
// the item's rectangle. Without the frame plugin it has no sink and shows nothing.
class QSGImageNode;

class VideoFrameView : public QQuickItem, public VideoFrameTarget {
    Q_OBJECT
    QML_ELEMENT
    // The sink to give the player or camera; made with the item.
    Q_PROPERTY(QObject *videoSink READ videoSink NOTIFY videoSinkChanged)
    // As a VideoOutput's: 0 stretches, 1 fits inside, 2 covers and crops.
    Q_PROPERTY(int fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    // A frame is shown.
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

public:
    explicit VideoFrameView(QQuickItem *parent = nullptr);
    ~VideoFrameView() override;

    QObject *videoSink() const { return m_sink; }
    int fillMode() const { return m_fillMode; }
    void setFillMode(int mode);
    bool hasFrame() const { return !m_shown.isNull(); }

    QSize convertedSize(QSize frame) const override;
    void presentFrame(const QImage &frame) override;

    // The frame as drawn into an area of that many pixels: fitted, cropped to it or stretched.
    static QImage fitted(const QImage &frame, QSize pixels, Qt::AspectRatioMode mode);
    // Where an image made by fitted() is drawn in the item's area.
    static QRectF placement(QSizeF image, QSizeF area, Qt::AspectRatioMode mode);
    // The image node that shows image over item, made on first use, its texture renewed while
    // dirty (then cleared); none, and old deleted, while there is nothing to show.
    static QSGImageNode *imageNode(QQuickItem *item, QSGNode *old, const QImage &image, bool &dirty);

signals:
    void videoSinkChanged();
    void fillModeChanged();
    void hasFrameChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void noteTarget();
    void takeFrame();

    QPointer<QObject> m_sink;
    int m_fillMode = Qt::KeepAspectRatio;
    // Guards what the converting thread reads and leaves.
    mutable QMutex m_mutex;
    QSize m_targetPixels;
    Qt::AspectRatioMode m_targetMode = Qt::KeepAspectRatio;
    QImage m_arrived;
    QImage m_arrivedSource;
    bool m_hasArrived = false;
    std::atomic_bool m_takePosted = false;
    // UI thread: the last frame as converted, and as shown.
    QImage m_source;
    QImage m_shown;
    bool m_textureDirty = false;
};
