#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QSize>
#include <QUrl>

// Pictures many views show at once, drawn once per content, pixel size and colour and
// shared through the engine's image cache: the outline icons and the clipped avatar photos.
// Their addresses carry the size in device pixels, so a view sets no sourceSize.
namespace SharedImageDrawing {
// The outline path of an icon on the 24-unit grid; empty for an unknown name.
QString iconPath(const QString &name);
// An SVG document of one path on the 24-unit grid, stroked in black with round caps and
// joins and filled when asked; empty when the text is anything but path commands and numbers.
QByteArray pathDocument(const QString &path, double strokeWidth, bool filled);
// The icon stroked in the colour at the size in device pixels; null for an unknown name
// or an empty size.
QImage renderIcon(const QString &name, QSize size, const QColor &color);
// The picture at a local or data address covering a square of the side, clipped to a
// circle or to a rounded square (corner 30 % of the side); null when it cannot be read.
QImage renderAvatar(const QUrl &source, QSize size, bool rounded);
} // namespace SharedImageDrawing

class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

class AvatarImageProvider : public QQuickImageProvider {
public:
    AvatarImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Addresses of the shared pictures; installs their providers in the engine.
class SharedImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Made only by the engine through create(), which installs the providers first.
    explicit SharedImages(QQmlEngine *engine, QObject *parent = nullptr);
    static SharedImages *create(QQmlEngine *engine, QJSEngine *);
    static void installInto(QQmlEngine *engine);

    // The icon's address in the colour at a side in device pixels; empty for an unknown name.
    static QUrl iconAddress(const QString &name, const QColor &color, int side);
    // The resource path (":/...") of an SVG file among the app's resources, from a ":/..."
    // or "qrc:/..." address; empty for any other address.
    static QString resourceSvgPath(const QUrl &source);
    // The clipped photo's address at a side in device pixels; empty for an empty source.
    static QUrl avatarAddress(const QUrl &source, bool rounded, int side);
    // The side in device pixels of a square box: the ceiling of its side times the ratio.
    static int pixelSide(double logical, double devicePixelRatio);

    // Members, so that the engine makes the singleton (and its providers) before use.
    Q_INVOKABLE QUrl iconUrl(const QString &name, const QColor &color, double size, double dpr) const
    {
        return iconAddress(name, color, pixelSide(size, dpr));
    }
    Q_INVOKABLE QUrl avatarUrl(const QUrl &source, bool rounded, double size, double dpr) const
    {
        return avatarAddress(source, rounded, pixelSide(size, dpr));
    }
};
