#pragma once

#include <QQuickPaintedItem>
#include <QUrl>

// An SVG file of the app's own resources drawn by the SVG renderer at the item's size in
// device pixels, aspect ratio kept. Its texture is its own: no image-format plugin, no
// shared texture atlas and no mipmaps, so a screen that shows only this picture allocates
// no atlas and the GPU driver compiles no mipmap sampling for it.
class ResourceSvgImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // A "qrc:" address (or ":/" path) of an SVG file among the app's resources; any other
    // address draws nothing.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit ResourceSvgImage(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();

private:
    QUrl m_source;
    QString m_path;
};
