#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>

// A picture from a local file or a data address, decoded at a requested size and drawn
// clipped to rounded corners with anti-aliasing, on every scene-graph backend.
class ClippedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // A file address or a "data:" address; empty for none.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // Decode size in device pixels; a side of 0 is free (the aspect ratio is kept).
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceChanged)
    // Corner radius of the clip.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // Cover the box (crop) instead of fitting inside it.
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY coverChanged)
    // Whether a picture is shown.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit ClippedImage(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QSize sourceSize() const { return m_sourceSize; }
    void setSourceSize(const QSize &size);
    double cornerRadius() const { return m_radius; }
    void setCornerRadius(double radius);
    bool cover() const { return m_cover; }
    void setCover(bool cover);
    bool ready() const { return !m_image.isNull(); }
    QSize decodedSize() const { return m_image.size(); }

    // Decodes a picture from a file or data address at the requested size.
    static QImage decode(const QUrl &source, const QSize &requested);

    // Draws the image centred in the box, covering or fitting it, clipped to rounded corners.
    static void drawClipped(QPainter *painter, const QImage &image, const QRectF &box, double radius, bool cover);

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void cornerRadiusChanged();
    void coverChanged();
    void readyChanged();

private:
    void reload();

    QUrl m_source;
    QSize m_sourceSize;
    double m_radius = 0;
    bool m_cover = true;
    QImage m_image;
};
