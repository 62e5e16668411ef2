#pragma once

#include "file_downloads.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>

// One page of the image viewer: its TDLib photo, the local path once the file is there, and
// the page's zoom, a uniform scale and a pan (a point p of the page shows at scale × p + pan).
class ImageViewerPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages come from the viewer")

    // The message of the photo.
    Q_PROPERTY(qint64 messageId READ messageId CONSTANT)
    // TDLib file id of the photo; 0 for none.
    Q_PROPERTY(qint64 fileId READ fileId CONSTANT)
    // The inline mini thumbnail shown until the file is local; empty when there is none.
    Q_PROPERTY(QByteArray miniThumbnail READ miniThumbnail CONSTANT)
    // The local file, empty until it is known.
    Q_PROPERTY(QString path READ path NOTIFY pathChanged)
    // The zoom: scale in [1, 5] and the pan in logical pixels.
    Q_PROPERTY(double scale READ scale NOTIFY transformChanged)
    Q_PROPERTY(double panX READ panX NOTIFY transformChanged)
    Q_PROPERTY(double panY READ panY NOTIFY transformChanged)
    // Magnified: scale above 1.01.
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)

public:
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 5.0;
    static constexpr double kZoomedAbove = 1.01;

    ImageViewerPage(qint64 messageId, qint64 fileId, QByteArray miniThumbnail, QObject *parent = nullptr);

    qint64 messageId() const { return m_messageId; }
    qint64 fileId() const { return m_fileId; }
    QByteArray miniThumbnail() const { return m_mini; }
    QString path() const { return m_path; }
    double scale() const { return m_scale; }
    double panX() const { return m_panX; }
    double panY() const { return m_panY; }
    bool zoomed() const { return m_scale > kZoomedAbove; }

    // Asks for the local file once, when the page is first shown; a late answer after the
    // page is gone is dropped.
    void load(FileDownloads &downloads);
    // The page's size in logical pixels; the pan keeps the zoomed page covering it.
    Q_INVOKABLE void setViewport(double width, double height);
    // One zoom step about a point of the view: the point under it stays there.
    Q_INVOKABLE void zoomBy(double focalX, double focalY, double factor);
    // A wheel or trackpad scroll at a point: a scroll down (negative vertical angle) zooms
    // out by 0.9, anything else in by 1.1.
    Q_INVOKABLE void scrollAt(double x, double y, double angleDeltaY);
    // A pan while magnified, kept inside the page.
    Q_INVOKABLE void panBy(double dx, double dy);
    // Back to scale 1 without a pan.
    Q_INVOKABLE void resetZoom();

signals:
    void pathChanged();
    void transformChanged();
    void zoomedChanged(bool zoomed);

private:
    QCoro::Task<> fetch(FileDownloads &downloads);
    void setTransform(double scale, double panX, double panY);

    const qint64 m_messageId;
    const qint64 m_fileId;
    const QByteArray m_mini;
    QString m_path;
    bool m_asked = false;
    QSizeF m_viewport;
    double m_scale = 1.0;
    double m_panX = 0;
    double m_panY = 0;
};
