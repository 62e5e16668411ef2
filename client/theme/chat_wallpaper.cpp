/*
 * Paints the chat wallpapers and shows them in the Qt Quick scene. A wallpaper is a linear
 * gradient with three soft orbs over it, drawn through QPainter from colour sets for light and
 * dark. The item renders the chosen wallpaper into an image and hands it to the scene graph as a
 * texture. Setters and size changes only mark the picture dirty and ask for an update;
 * updatePaintNode then renders it again.
 */
#include "chat_wallpaper.h"

#include "l10n/app_strings.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QtMath>
#include <algorithm>

namespace {

// QColor ignores the alpha bits of a QRgb, so alpha is set separately. It runs from 0 to 255: 102
// is 40 % and 85 a third.
QColor argb(quint32 rgb24, int alpha = 255)
{
    QColor color(QRgb(0xFF000000u | rgb24));
    color.setAlpha(alpha);
    return color;
}

// splitmix64: the same sequence for the same seed on every platform.
class OrbRandom {
public:
    explicit OrbRandom(quint64 seed) : m_state(seed) {}
    // Returns a number from 0 up to but not including 1. The state advances by a fixed step with
    // unsigned wrap-around, and the mixing works on a copy.
    double next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // A double holds 53 significant bits, so the top 53 bits are kept and the division by 2^53
        // is exact.
        return static_cast<double>(z >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    quint64 m_state;
};

// Each colour set needs one gradient colour per stop position and one colour per orb, as paint
// stops at the shorter list. The order of the wallpapers matters too, because byId falls back to
// the second.
QList<ChatWallpaper> makeWallpapers()
{
    using D = ChatWallpaper::Direction;
    return {
        {QStringLiteral("gradient"),
         QStringLiteral("wallpaperGradient"),
         D::TopLeftToBottomRight,
         {0.0, 0.35, 0.7, 1.0},
         {{argb(0xD6E6FF), argb(0xE8D5FF), argb(0xFFD6E8), argb(0xD6F5FF)},
          {argb(0x80B8FF, 102), argb(0xC4A8FF, 85), argb(0xFFB0D0, 85)}},
         {{argb(0x1A1A2E), argb(0x16213E), argb(0x0F3460), argb(0x1A1A2E)},
          {argb(0x40A0FF, 102), argb(0xA78BFA, 85), argb(0xFF8FAB, 68)}}},
        {QStringLiteral("aurora"),
         QStringLiteral("wallpaperAurora"),
         D::BottomLeftToTopRight,
         {0.0, 0.5, 1.0},
         {{argb(0xE8FFF5), argb(0xE0F0FF), argb(0xF3E8FF)},
          {argb(0x6EE7B7, 102), argb(0x60A5FA, 85), argb(0xC4B5FD, 85)}},
         {{argb(0x0B1F1A), argb(0x0D2137), argb(0x1A1030)},
          {argb(0x4ADE80, 102), argb(0x3B82F6, 85), argb(0xA78BFA, 85)}}},
        {QStringLiteral("dusk"),
         QStringLiteral("wallpaperDusk"),
         D::TopToBottom,
         {0.0, 0.5, 1.0},
         {{argb(0xFFE0CC), argb(0xE8D0F0), argb(0xC5D0F0)},
          {argb(0xFFAB91, 102), argb(0xB39DDB, 85), argb(0x9FA8DA, 85)}},
         {{argb(0x2D1B4E), argb(0x1A1035), argb(0x0D0B1A)},
          {argb(0xFF8A65, 102), argb(0x7E57C2, 85), argb(0x3F51B5, 68)}}},
        {QStringLiteral("mist"),
         QStringLiteral("wallpaperMist"),
         D::TopLeftToBottomRight,
         {0.0, 0.5, 1.0},
         {{argb(0xF0F4F8), argb(0xDCE6F0), argb(0xC8D6E4)},
          {argb(0xFFFFFF, 85), argb(0x9BB0C9, 68), argb(0xA8BDD0, 51)}},
         {{argb(0x14181E), argb(0x1C222A), argb(0x101418)},
          {argb(0x90A4AE, 68), argb(0x445566, 51), argb(0x7890A0, 51)}}},
    };
}

} // namespace

QString ChatWallpaper::label() const { return AppStrings::t(labelKey); }

void ChatWallpaper::paint(QPainter &painter, const QSizeF &size, bool darkVariant) const
{
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    const Variant &variant = darkVariant ? dark : light;

    QLinearGradient gradient;
    // The end points are real corners or edges of the area, so the slope follows its shape: at 400
    // x 800 the first direction runs from (0, 0) to (400, 800).
    switch (direction) {
    case Direction::TopLeftToBottomRight:
        gradient = QLinearGradient(0, 0, w, h);
        break;
    case Direction::BottomLeftToTopRight:
        gradient = QLinearGradient(0, h, w, 0);
        break;
    case Direction::TopToBottom:
        gradient = QLinearGradient(0, 0, 0, h);
        break;
    }
    for (int i = 0; i < variant.stops.size() && i < stopPositions.size(); ++i)
        gradient.setColorAt(stopPositions[i], variant.stops[i]);
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    const QList<WallpaperOrb> orbs = ChatWallpapers::orbs(size);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < orbs.size() && i < variant.orbs.size(); ++i) {
        const WallpaperOrb &orb = orbs[i];
        QRadialGradient radial(orb.centre, orb.radius);
        QColor edge = variant.orbs[i];
        // The rim keeps the orb's own colour at zero alpha, so only the opacity fades towards the
        // edge and not the hue.
        edge.setAlpha(0);
        radial.setColorAt(0, variant.orbs[i]);
        radial.setColorAt(1, edge);
        painter.setBrush(radial);
        painter.drawEllipse(orb.centre, orb.radius, orb.radius);
    }
}

const QList<ChatWallpaper> &ChatWallpapers::all()
{
    static const QList<ChatWallpaper> wallpapers = makeWallpapers();
    return wallpapers;
}

const ChatWallpaper &ChatWallpapers::byId(const QString &id)
{
    for (const ChatWallpaper &wallpaper : all()) {
        if (wallpaper.id == id)
            return wallpaper;
    }
    // Unknown ids, the empty one included, get "aurora". Reordering makeWallpapers would change
    // this default.
    return all().at(1);
}

// Needed beside byId, whose fallback hides whether an id exists.
bool ChatWallpapers::isKnown(const QString &id)
{
    return std::any_of(all().begin(), all().end(), [&](const ChatWallpaper &w) { return w.id == id; });
}

// Places orb centres between 15 and 85 % of the width and 10 and 90 % of the height, with radii
// from 28 to 50 % of the shorter side. At 400 x 800 that means x from 60 to 340, y from 80 to 720
// and radii from 112 to 200.
QList<WallpaperOrb> ChatWallpapers::orbs(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    // A fresh generator with a fixed seed gives the same fractions on each call, so orbs move in
    // proportion on a resize instead of jumping.
    OrbRandom random(42);
    QList<WallpaperOrb> result;
    for (int i = 0; i < 3; ++i) {
        // Drawing into locals fixes the order x, y, radius; C++ leaves the evaluation order of
        // constructor arguments in parentheses open.
        const double r1 = random.next();
        const double r2 = random.next();
        const double r3 = random.next();
        result.append({QPointF(w * (0.15 + 0.7 * r1), h * (0.1 + 0.8 * r2)), std::min(w, h) * (0.28 + 0.22 * r3)});
    }
    return result;
}

// Without this flag the scene graph does not call updatePaintNode.
ChatWallpaperPainter::ChatWallpaperPainter(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void ChatWallpaperPainter::setWallpaperId(const QString &id)
{
    if (id == m_id)
        return;
    // Must run before m_id is overwritten. It compares the resolved wallpapers, so going from an
    // unknown id to "aurora" announces the new id but paints nothing new.
    const bool changed = ChatWallpapers::byId(id).id != ChatWallpapers::byId(m_id).id;
    m_id = id;
    emit wallpaperIdChanged();
    if (changed)
        repaint();
}

void ChatWallpaperPainter::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    repaint();
}

void ChatWallpaperPainter::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    repaint();
}

void ChatWallpaperPainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the picture, as it is drawn in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        repaint();
}

void ChatWallpaperPainter::repaint()
{
    m_pictureDirty = true;
    update();
}

// The wallpaper is smooth gradients only, so a large one is painted at a quarter of its
// size and stretched with linear filtering: a full-window wallpaper then costs 180 kB
// instead of 3 MB. A rounded clip keeps full size for its sharp edge.
QSize ChatWallpaperPainter::textureSize(qreal devicePixelRatio) const
{
    constexpr double kMinScaledArea = 320.0 * 240.0;
    constexpr int kScale = 4;
    const QSizeF full = size();
    // Rounding up and the minimum of 1 keep the texture from being empty. An item of exactly 320 x
    // 240 already takes the reduced path below.
    if (m_cornerRadius > 0 || full.width() * full.height() < kMinScaledArea)
        return QSize(qMax(1, qCeil(full.width() * devicePixelRatio)), qMax(1, qCeil(full.height() * devicePixelRatio)));
    // The pixel ratio is left out on purpose of this size: 1200 x 800 gives 300 x 200 on any
    // screen.
    return QSize(qMax(1, qCeil(full.width() / kScale)), qMax(1, qCeil(full.height() / kScale)));
}

QImage ChatWallpaperPainter::render(qreal devicePixelRatio) const
{
    const QSize pixels = textureSize(devicePixelRatio);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the corners outside the rounded clip are not
    // painted over.
    image.fill(Qt::transparent);
    if (width() <= 0 || height() <= 0)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Lets the painting code work in item units at any texture size. The axes scale separately
    // because rounding up can change the proportions slightly.
    painter.scale(pixels.width() / width(), pixels.height() / height());
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    ChatWallpapers::byId(m_id).paint(painter, size(), m_dark);
    return image;
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the members are
// read without a lock.
QSGNode *ChatWallpaperPainter::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (width() <= 0 || height() <= 0 || !window()) {
        // A node dropped here must be deleted by the item and reported as null, so that the scene
        // graph does not keep using it.
        delete node;
        m_pictureDirty = true;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node then frees the old texture whenever a new one is set and the last one with
        // itself; otherwise each repaint would leak one.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, so it needs a picture even if no property has changed.
        m_pictureDirty = true;
    }
    if (m_pictureDirty) {
        // The window keeps the picture in its texture; this copy goes once it is made.
        node->setTexture(window()->createTextureFromImage(render(window()->effectiveDevicePixelRatio())));
        m_pictureDirty = false;
    }
    // Set on each pass, as this rectangle stretches the possibly smaller texture over the whole
    // item.
    node->setRect(boundingRect());
    return node;
}
