#include "shared_images.h"

#include "components/clipped_image.h"
#include "components/photo_avatar.h"

#include <QHash>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <cmath>

namespace {

// The provider ids serve both as registration keys in installInto and as the first part of the
// addresses, so the two uses cannot drift apart.
const QString kIcons = QStringLiteral("vesk-icon");
const QString kAvatars = QStringLiteral("vesk-avatar");
// Upper limit in pixels for either side of a drawn picture. It is applied when an address is built
// and again when one is read, since an address may also be written by hand.
constexpr int kSideMax = 1024;

// The table is built on the first call and is only read afterwards, so a lookup from an image
// loading thread needs no lock.
const QHash<QString, QString> &iconPaths()
{
    // Full circles are written as an arc that stops 0.01 short of its start, then closed with Z:
    // SVG drops an arc whose two ends coincide. Dots are very short lines, such as the 0.5 unit
    // one in "info", which the round caps of the stroke widen into a dot.
    static const QHash<QString, QString> paths = {
        {QStringLiteral("back"), QStringLiteral("M 15 4 L 7 12 L 15 20")},
        {QStringLiteral("forward"), QStringLiteral("M 9 4 L 17 12 L 9 20")},
        {QStringLiteral("search"), QStringLiteral("M 10.5 3 A 7.5 7.5 0 1 1 10.49 3 Z M 16 16 L 21 21")},
        {QStringLiteral("info"), QStringLiteral("M 12 2 A 10 10 0 1 1 11.99 2 Z M 12 11 L 12 17 M 12 7 L 12 7.5")},
        {QStringLiteral("chat"), QStringLiteral("M 4 5 L 20 5 L 20 16 L 11 16 L 6 20 L 6 16 L 4 16 Z")},
        {QStringLiteral("close"), QStringLiteral("M 6 6 L 18 18 M 18 6 L 6 18")},
        {QStringLiteral("download"), QStringLiteral("M 12 4 L 12 15 M 7 10.5 L 12 15.5 L 17 10.5 M 5 19.5 L 19 19.5")},
        {QStringLiteral("eye"), QStringLiteral("M 2 12 Q 12 3 22 12 Q 12 21 2 12 Z M 12 9 A 3 3 0 1 1 11.99 9 Z")},
        {QStringLiteral("pencil"), QStringLiteral("M 4 20 L 5 15 L 16 4 L 20 8 L 9 19 Z M 14 6 L 18 10")},
        {QStringLiteral("clock"), QStringLiteral("M 12 3 A 9 9 0 1 1 11.99 3 Z M 12 7 L 12 12 L 15.5 14")},
        {QStringLiteral("check"), QStringLiteral("M 4.5 12.5 L 9.5 17.5 L 19.5 6.5")},
        {QStringLiteral("alert"),
         QStringLiteral("M 12 2.5 A 9.5 9.5 0 1 1 11.99 2.5 Z M 12 7 L 12 13 M 12 16.5 L 12 17")},
        {QStringLiteral("reply"), QStringLiteral("M 10 5 L 4 11 L 10 17 M 4 11 L 14 11 A 6 6 0 0 1 20 17 L 20 19")},
        {QStringLiteral("more"),
         QStringLiteral("M 5 10.5 A 1.5 1.5 0 1 1 4.99 10.5 Z M 12 10.5 A 1.5 1.5 0 1 1 11.99 10.5 Z "
                        "M 19 10.5 A 1.5 1.5 0 1 1 18.99 10.5 Z")},
        {QStringLiteral("jump"), QStringLiteral("M 12 19 L 12 5 M 6 11 L 12 5 L 18 11")},
        {QStringLiteral("share"), QStringLiteral("M 14 5 L 20 11 L 14 17 M 20 11 L 10 11 A 6 6 0 0 0 4 17 L 4 19")},
        {QStringLiteral("play"), QStringLiteral("M 8 5 L 19 12 L 8 19 Z")},
        {QStringLiteral("comment"),
         QStringLiteral("M 12 4 A 8 7.5 0 1 1 7.5 17.6 L 4 19.5 L 5 15.5 A 8 7.5 0 0 1 12 4 Z")},
        {QStringLiteral("file"), QStringLiteral("M 6 3 L 14 3 L 19 8 L 19 21 L 6 21 Z M 14 3 L 14 8 L 19 8")},
        {QStringLiteral("pin"),
         QStringLiteral("M 12 21.5 C 12 21.5 5 14.5 5 9.5 A 7 7 0 0 1 19 9.5 C 19 14.5 12 21.5 12 21.5 Z "
                        "M 12 7 A 2.5 2.5 0 1 1 11.99 7 Z")},
        {QStringLiteral("phone"),
         QStringLiteral("M 5 3.5 L 9 3.5 L 10.5 8 L 8 9.5 A 11 11 0 0 0 14.5 16 L 16 13.5 L 20.5 15 "
                        "L 20.5 19 A 2 2 0 0 1 18.5 21 A 16 16 0 0 1 3 5.5 A 2 2 0 0 1 5 3.5 Z")},
        {QStringLiteral("video"),
         QStringLiteral("M 3 6.5 L 15 6.5 L 15 17.5 L 3 17.5 Z M 15 10.5 L 21 7 L 21 17 L 15 13.5")},
        {QStringLiteral("boxChecked"),
         QStringLiteral("M 6 3 L 18 3 A 3 3 0 0 1 21 6 L 21 18 A 3 3 0 0 1 18 21 L 6 21 "
                        "A 3 3 0 0 1 3 18 L 3 6 A 3 3 0 0 1 6 3 Z M 7.5 12 L 10.5 15 L 16.5 9")},
        {QStringLiteral("box"),
         QStringLiteral("M 6 3 L 18 3 A 3 3 0 0 1 21 6 L 21 18 A 3 3 0 0 1 18 21 L 6 21 "
                        "A 3 3 0 0 1 3 18 L 3 6 A 3 3 0 0 1 6 3 Z")},
        // The composer's strip and function panel.
        {QStringLiteral("mic"),
         QStringLiteral("M 9 5 A 3 3 0 0 1 15 5 L 15 11 A 3 3 0 0 1 9 11 Z M 5.5 10.5 A 6.5 6.5 0 0 0 18.5 10.5 "
                        "M 12 17 L 12 21 M 8.5 21 L 15.5 21")},
        {QStringLiteral("image"),
         QStringLiteral("M 3 5 L 21 5 L 21 19 L 3 19 Z M 3 16 L 8.5 11 L 13 15 L 16 12.5 L 21 17 "
                        "M 16 7.5 A 1.5 1.5 0 1 1 15.99 7.5 Z")},
        {QStringLiteral("camera"),
         QStringLiteral("M 3 8 L 7 8 L 9 5 L 15 5 L 17 8 L 21 8 L 21 19 L 3 19 Z "
                        "M 12 9.5 A 3.75 3.75 0 1 1 11.99 9.5 Z")},
        {QStringLiteral("sticker"),
         QStringLiteral("M 4 4 L 20 4 L 20 13 L 13 20 L 4 20 Z M 20 13 L 15 13 A 2 2 0 0 0 13 15 L 13 20")},
        {QStringLiteral("smile"),
         QStringLiteral("M 12 3 A 9 9 0 1 1 11.99 3 Z M 8 14 A 4.5 4.5 0 0 0 16 14 M 9 9.5 L 9 10 "
                        "M 15 9.5 L 15 10")},
        {QStringLiteral("plus"), QStringLiteral("M 12 5 L 12 19 M 5 12 L 19 12")},
        {QStringLiteral("poll"), QStringLiteral("M 5 20 L 5 11 M 10 20 L 10 5 M 15 20 L 15 9 M 20 20 L 20 14")},
        {QStringLiteral("music"),
         QStringLiteral("M 9 18 A 2.5 2.5 0 1 1 4 18 A 2.5 2.5 0 1 1 9 18 Z M 9 18 L 9 5 L 19 3 L 19 16 "
                        "M 19 16 A 2.5 2.5 0 1 1 14 16 A 2.5 2.5 0 1 1 19 16 Z")},
        // Chat information.
        {QStringLiteral("lock"),
         QStringLiteral("M 5 11 L 19 11 L 19 21 L 5 21 Z M 8 11 L 8 7 A 4 4 0 0 1 16 7 L 16 11")},
        {QStringLiteral("qr"),
         QStringLiteral("M 3 3 L 10 3 L 10 10 L 3 10 Z M 14 3 L 21 3 L 21 10 L 14 10 Z M 3 14 L 10 14 L 10 21 L 3 21 Z "
                        "M 14 14 L 17 14 L 17 17 L 14 17 Z M 20 14 L 21 14 M 17 20 L 21 20 L 21 17")},
        {QStringLiteral("minus"), QStringLiteral("M 5 12 L 19 12")},
        // The image editor.
        {QStringLiteral("crop"), QStringLiteral("M 6 2 L 6 18 L 22 18 M 2 6 L 18 6 L 18 22")},
        {QStringLiteral("rotate"), QStringLiteral("M 19 12 A 7 7 0 1 1 12 5 L 16 5 M 13 2 L 16 5 L 13 8")},
        {QStringLiteral("undo"), QStringLiteral("M 9 5 L 4 10 L 9 15 M 4 10 L 14 10 A 5 5 0 0 1 14 20 L 8 20")},
        {QStringLiteral("obscure"),
         QStringLiteral("M 3 3 L 21 3 L 21 21 L 3 21 Z M 3 9 L 21 9 M 3 15 L 21 15 M 9 3 L 9 21 M 15 3 L 15 21")},
        {QStringLiteral("textTool"), QStringLiteral("M 5 6 L 5 4 L 19 4 L 19 6 M 12 4 L 12 20 M 9 20 L 15 20")},
        // Calls.
        {QStringLiteral("micOff"),
         QStringLiteral("M 9 5 A 3 3 0 0 1 15 5 L 15 11 A 3 3 0 0 1 9 11 Z M 5.5 10.5 A 6.5 6.5 0 0 0 18.5 10.5 "
                        "M 12 17 L 12 21 M 8.5 21 L 15.5 21 M 4 3 L 20 20")},
        {QStringLiteral("screen"),
         QStringLiteral("M 3 4.5 L 21 4.5 L 21 16.5 L 3 16.5 Z M 12 16.5 L 12 20 M 8 20 L 16 20")},
        {QStringLiteral("window"),
         QStringLiteral("M 3 4.5 L 21 4.5 L 21 19.5 L 3 19.5 Z M 3 8.5 L 21 8.5 M 6 6.5 L 6.5 6.5 M 8.5 6.5 L 9 6.5")},
        // Languages.
        {QStringLiteral("globe"),
         QStringLiteral("M 12 3 A 9 9 0 1 1 11.99 3 Z M 3.5 12 L 20.5 12 M 12 3 C 8.5 7 8.5 17 12 21 "
                        "M 12 3 C 15.5 7 15.5 17 12 21")},
        {QStringLiteral("heart"),
         QStringLiteral("M 12 20 C 12 20 3 14.5 3 8.8 A 4.6 4.6 0 0 1 12 7 A 4.6 4.6 0 0 1 21 8.8 "
                        "C 21 14.5 12 20 12 20 Z")},
        {QStringLiteral("gear"),
         QStringLiteral("M 12 4.5 A 7.5 7.5 0 1 1 11.99 4.5 Z M 12 9 A 3 3 0 1 1 11.99 9 Z "
                        "M 12 2 L 12 4.5 M 12 19.5 L 12 22 M 2 12 L 4.5 12 M 19.5 12 L 22 12 "
                        "M 4.93 4.93 L 6.7 6.7 M 17.3 17.3 L 19.07 19.07 M 4.93 19.07 L 6.7 17.3 "
                        "M 17.3 6.7 L 19.07 4.93")},
    };
    return paths;
}

// Turns a view's requested size into a usable one. A missing side takes the value of the other, so
// 0 x 48 becomes 48 x 48; with neither side set the result is a square of the fallback. Each side
// is capped on its own, so 2000 x 100 becomes 1024 x 100 and the proportions are not kept.
QSize boundedRequest(const QSize &requested, int fallback)
{
    const int w = requested.width() > 0 ? requested.width() : requested.height();
    const int h = requested.height() > 0 ? requested.height() : requested.width();
    if (w <= 0 || h <= 0)
        return {fallback, fallback};
    return {std::min(w, kSideMax), std::min(h, kSideMax)};
}

// The URL form of base64 has no slash in its alphabet, so a source address full of slashes still
// fills exactly one part when requestImage splits the id.
QString encode(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Reverses encode. A character outside the alphabet makes the whole decoding fail instead of being
// skipped, so a damaged address gives no source rather than a different one.
std::optional<QString> decode(QStringView text)
{
    const auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                      QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                          | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

} // namespace

// An unknown name gives an empty string, which pathDocument turns into an empty document and
// renderIcon into a null image.
QString SharedImageDrawing::iconPath(const QString &name) { return iconPaths().value(name); }

QByteArray SharedImageDrawing::pathDocument(const QString &path, double strokeWidth, bool filled)
{
    // The path is pasted into an XML attribute, so a quote or an angle bracket would break the
    // document; neither is in this set. Only the characters are checked, not the grammar: "M M 5"
    // passes and is left to the SVG renderer.
    static const QString kPathCharacters = QStringLiteral("MmLlHhVvCcSsQqTtAaZz0123456789.,-+eE \t\n");
    if (path.trimmed().isEmpty())
        return {};
    for (const QChar c : path) {
        if (!kPathCharacters.contains(c))
            return {};
    }
    // The three texts are filled in by a single arg call. The width is written with up to four
    // significant digits, so 2 becomes "2" and 1.23456 becomes "1.235".
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\">"
                          "<path d=\"%1\" fill=\"%2\" stroke=\"#000\" stroke-width=\"%3\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\"/></svg>")
        .arg(path, filled ? QStringLiteral("#000") : QStringLiteral("none"), QString::number(strokeWidth, 'g', 4))
        .toUtf8();
}

QImage SharedImageDrawing::renderIcon(const QString &name, QSize size, const QColor &color)
{
    // The stroke is 2 units wide on the 24-unit grid and scales with the picture: at 48 pixels it
    // is 4 pixels wide.
    const QByteArray document = pathDocument(iconPath(name), 2, false);
    if (document.isEmpty() || size.isEmpty() || !color.isValid())
        return {};
    QSvgRenderer renderer(document);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The stroke's coverage, filled with the colour (its alpha included).
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The black of the document never shows; only its alpha counts. A pixel half covered by the
    // stroke, filled with a half transparent colour, ends up about a quarter opaque.
    painter.fillRect(image.rect(), color);
    return image;
}

// Decodes the picture for the target size, then draws it through a clip onto a transparent canvas,
// so the corners outside the shape stay see-through.
QImage SharedImageDrawing::renderAvatar(const QUrl &source, QSize size, bool rounded)
{
    if (size.isEmpty())
        return {};
    const QImage picture = ClippedImage::decode(source, size);
    if (picture.isNull())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const double side = std::min(size.width(), size.height());
    // The corner radius follows the shorter side: at 40 x 40 it is 12 for the rounded square and
    // 20 for the circle.
    ClippedImage::drawClipped(&painter, picture, QRectF(QPointF(0, 0), QSizeF(size)), rounded ? side * 0.3 : side / 2,
                              true);
    return image;
}

namespace {

// A side from an address, else from the view's request, else the fallback; capped.
QSize sideFrom(QStringView text, const QSize &requested, int fallback)
{
    bool ok = false;
    const int side = text.toInt(&ok);
    // "48" gives 48 x 48 and "5000" is cut to 1024 x 1024. An empty text, a word, zero or a
    // negative number falls through to the view's request.
    if (ok && side > 0)
        return {std::min(side, kSideMax), std::min(side, kSideMax)};
    return boundedRequest(requested, fallback);
}

} // namespace

// Reads what iconAddress wrote. An id that does not fit leaves the image null, which the engine
// reports as a failed load.
QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // <name>/<aarrggbb>/<side>
    const QStringList parts = id.split(u'/');
    QImage image;
    // The side may be left out: value(2) then gives an empty text, and the size comes from the
    // view's request or, without one, is 24.
    if (parts.size() == 3 || parts.size() == 2) {
        // The address carries the colour without its hash sign, so the sign is put back before
        // parsing. Text that is no colour gives an invalid QColor, which renderIcon answers with a
        // null image.
        const QColor color(u'#' + parts.at(1));
        image = SharedImageDrawing::renderIcon(parts.at(0), sideFrom(parts.value(2), requestedSize, 24), color);
    }
    // The engine may pass no pointer here. Otherwise it learns the size really drawn, which can
    // differ from the one requested.
    if (size)
        *size = image.size();
    return image;
}

// Reads what avatarAddress wrote. Unlike for icons, all three parts are required, though a side
// that is no positive number still falls back to the view's request or to 40.
QImage AvatarImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // <c|r>/<side>/<base64url of the source address>
    const QStringList parts = id.split(u'/');
    QImage image;
    if (parts.size() == 3 && (parts.at(0) == u"c" || parts.at(0) == u"r")) {
        // A text that fails to decode and one that decodes to nothing both leave the image null,
        // without trying to read a picture.
        if (const std::optional<QString> source = decode(parts.at(2)); source && !source->isEmpty())
            image = SharedImageDrawing::renderAvatar(QUrl(*source), sideFrom(parts.at(1), requestedSize, 40),
                                                     parts.at(0) == u"r");
    }
    if (size)
        *size = image.size();
    return image;
}

SharedImages::SharedImages(QQmlEngine *engine, QObject *parent) : QObject(parent) { installInto(engine); }

// Called by the engine for the QML singleton. Passing the engine on means that both providers are
// installed before QML can ask this object for an address.
SharedImages *SharedImages::create(QQmlEngine *engine, QJSEngine *) { return new SharedImages(engine); }

// May be called repeatedly for one engine: a provider already registered under its id is kept. The
// engine takes ownership of the ones added here, so nothing deletes them elsewhere.
void SharedImages::installInto(QQmlEngine *engine)
{
    if (!engine)
        return;
    if (!engine->imageProvider(kIcons))
        engine->addImageProvider(kIcons, new IconImageProvider());
    if (!engine->imageProvider(kAvatars))
        engine->addImageProvider(kAvatars, new AvatarImageProvider());
}

int SharedImages::pixelSide(double logical, double devicePixelRatio)
{
    // Written as negated comparisons so that NaN is refused too, since any comparison with NaN is
    // false. The resulting 0 makes iconAddress and avatarAddress return an empty address, as for a
    // view that has no size yet.
    if (!std::isfinite(logical) || !(logical > 0) || !(devicePixelRatio > 0))
        return 0;
    // A 900 unit box at a ratio of 2 would need 1800 pixels and is cut to 1024.
    return std::min(ImageSizing::cacheSizePx(logical, devicePixelRatio), kSideMax);
}

QUrl SharedImages::iconAddress(const QString &name, const QColor &color, int side)
{
    // Refusing an unknown name here spares the engine a request that could only fail.
    if (!iconPaths().contains(name) || !color.isValid() || side <= 0)
        return {};
    return QUrl(QStringLiteral("image://%1/%2/%3/%4").arg(kIcons, name, color.name(QColor::HexArgb).mid(1)).arg(side));
}

// "qrc:/icons/a.svg" becomes ":/icons/a.svg", the form that Qt's file classes open; an address
// already in that form keeps its path.
QString SharedImages::resourceSvgPath(const QUrl &source)
{
    QString path;
    if (source.scheme() == u"qrc")
        path = u':' + source.path();
    else if (source.scheme().isEmpty() && source.path().startsWith(u":/"))
        path = source.path();
    // Checked after the rewrite, so "qrc:a.svg", which turns into ":a.svg" without a slash, is
    // refused as well. The suffix is compared with case, so ".SVG" does not match.
    if (!path.startsWith(u":/") || !path.endsWith(u".svg"))
        return {};
    return path;
}

QUrl SharedImages::avatarAddress(const QUrl &source, bool rounded, int side)
{
    if (source.isEmpty() || side <= 0)
        return {};
    return QUrl(QStringLiteral("image://%1/%2/%3/%4")
                    .arg(kAvatars, rounded ? QStringLiteral("r") : QStringLiteral("c"))
                    .arg(side)
                    .arg(encode(source.toString(QUrl::FullyEncoded))));
}
