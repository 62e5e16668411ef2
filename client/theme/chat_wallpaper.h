#pragma once

#include <QColor>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QString>

// One built-in procedural wallpaper: a linear gradient and three soft orbs, in a light
// and a dark variant.
struct ChatWallpaper {
    struct Variant {
        QList<QColor> stops;
        QList<QColor> orbs;
    };
    enum class Direction { TopLeftToBottomRight, BottomLeftToTopRight, TopToBottom };

    QString id;
    QString labelKey;
    Direction direction;
    QList<double> stopPositions;
    Variant light;
    Variant dark;

    // The label in the current locale.
    QString label() const;
    // Paints the wallpaper into the rectangle (0, 0, size).
    void paint(QPainter &painter, const QSizeF &size, bool dark) const;
};

struct WallpaperOrb {
    QPointF centre;
    double radius = 0;
};

namespace ChatWallpapers {
// The four wallpapers in settings order.
const QList<ChatWallpaper> &all();
// The wallpaper with exactly this id, else "aurora".
const ChatWallpaper &byId(const QString &id);
// Whether the id names one of the four.
bool isKnown(const QString &id);
// Centres and radii of the three orbs for a canvas size (same relative places always).
QList<WallpaperOrb> orbs(const QSizeF &size);
} // namespace ChatWallpapers

// Paints a wallpaper by id for a brightness; repaints only when either changes. The picture
// is painted once into a texture of its own and kept only there.
class ChatWallpaperPainter : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // Wallpaper id; an unknown id paints "aurora".
    Q_PROPERTY(QString wallpaperId READ wallpaperId WRITE setWallpaperId NOTIFY wallpaperIdChanged)
    // Dark variant.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // Corner radius of an anti-aliased clip; 0 paints the whole rectangle.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit ChatWallpaperPainter(QQuickItem *parent = nullptr);

    QString wallpaperId() const { return m_id; }
    void setWallpaperId(const QString &id);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    // The size in pixels of the picture painted for the item's size and device pixel ratio.
    QSize textureSize(qreal devicePixelRatio) const;
    // The picture for the current size, at that texture size.
    QImage render(qreal devicePixelRatio) const;

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

signals:
    void wallpaperIdChanged();
    void darkChanged();
    void cornerRadiusChanged();

private:
    void repaint();

    QString m_id;
    bool m_dark = false;
    double m_cornerRadius = 0;
    bool m_pictureDirty = true;
};
