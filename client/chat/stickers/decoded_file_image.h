#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>

// A TDLib file (or its thumbnail, or its mini thumbnail) as a still picture, decoded on a
// worker at the shown size times the device pixel ratio, EXIF orientation applied.
class DecodedFileImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY sourceChanged)
    Q_PROPERTY(qint64 thumbnailId READ thumbnailId WRITE setThumbnailId NOTIFY sourceChanged)
    Q_PROPERTY(QByteArray miniThumbnail READ miniThumbnail WRITE setMiniThumbnail NOTIFY sourceChanged)
    // Cover the box (crop), else fit inside it.
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY appearanceChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY appearanceChanged)
    // Paints the picture in this colour where it is opaque (keeping its transparency);
    // transparent for its own colours.
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY appearanceChanged)
    // A picture is shown.
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    // The file is there but is not a picture.
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)

public:
    explicit DecodedFileImage(QQuickItem *parent = nullptr);

    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 id);
    qint64 thumbnailId() const { return m_thumbnailId; }
    void setThumbnailId(qint64 id);
    QByteArray miniThumbnail() const { return m_mini; }
    void setMiniThumbnail(const QByteArray &bytes);
    bool cover() const { return m_cover; }
    void setCover(bool cover);
    double cornerRadius() const { return m_radius; }
    void setCornerRadius(double radius);
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    bool ready() const { return !m_image.isNull(); }
    bool failed() const { return m_failed; }
    QSize decodedSize() const { return m_image.size(); }

    // Decodes a file at a size in device pixels (0: free side) on the calling thread.
    static QImage decodeFile(const QString &path, QSize pixels);
    static QImage decodeBytes(const QByteArray &bytes, QSize pixels);
    // The image painted in the colour in source-atop mode; the image itself without a colour
    // (invalid or fully transparent).
    static QImage tinted(QImage image, const QColor &colour);

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void appearanceChanged();
    void stateChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void reload();
    QCoro::Task<> run(int generation, QSize pixels);
    void show(const QImage &image, bool final);

    qint64 m_fileId = 0;
    qint64 m_thumbnailId = 0;
    QByteArray m_mini;
    bool m_cover = true;
    double m_radius = 0;
    QColor m_tint = Qt::transparent;
    bool m_failed = false;
    int m_generation = 0;
    bool m_final = false;
    QSize m_requested;
    QImage m_image;
};
