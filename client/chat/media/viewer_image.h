#pragma once

#include <QByteArray>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSize>
#include <QString>

// A picture from disk fitted whole into the item, decoded on a worker for a target size in
// device pixels (never at the full size of a large picture); until then, or when the file
// is no picture, its mini thumbnail.
class ViewerImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // The local file; empty while it is missing.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY sourceChanged)
    // A tiny JPEG shown while the file is missing.
    Q_PROPERTY(QByteArray miniThumbnail READ miniThumbnail WRITE setMiniThumbnail NOTIFY sourceChanged)
    // The most pixels the picture is decoded at, usually the window's size in device pixels.
    Q_PROPERTY(QSize targetPixels READ targetPixels WRITE setTargetPixels NOTIFY sourceChanged)
    // Empty, Thumbnail, Ready (the file is shown) or Failed (the file is no picture we read).
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The size of the decoded picture in pixels.
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY statusChanged)

public:
    enum Status { Empty, Thumbnail, Ready, Failed };
    Q_ENUM(Status)

    explicit ViewerImage(QQuickItem *parent = nullptr);
    ~ViewerImage() override;

    QString path() const { return m_path; }
    void setPath(const QString &path);
    QByteArray miniThumbnail() const { return m_mini; }
    void setMiniThumbnail(const QByteArray &bytes);
    QSize targetPixels() const { return m_target; }
    void setTargetPixels(QSize pixels);
    Status status() const { return m_status; }
    QSize decodedSize() const { return m_image.size(); }

    // The picture of a file decoded to fit inside target, on the calling thread; null when
    // it is no picture or too large to decode scaled.
    static QImage decodeFile(const QString &path, QSize target);

signals:
    void sourceChanged();
    void statusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void reload();
    void show(QImage image, Status status);

    QString m_path;
    QByteArray m_mini;
    QSize m_target;
    QImage m_image;
    Status m_status = Empty;
    int m_generation = 0;
    bool m_imageChanged = false;
};
