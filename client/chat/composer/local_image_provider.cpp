/*
 * Carries local file paths through image URLs and loads the pictures behind them. urlFor packs a
 * path into the URL's id, and requestImage unpacks it, bounds the requested size and decodes
 * through LocalMedia::decodeScaled. An engine needs installInto before its QML can load these
 * URLs.
 */
#include "local_image_provider.h"

#include "local_media.h"

#include <QQmlEngine>

namespace {

const QString kName = QStringLiteral("localmedia");

} // namespace

LocalImageProvider::LocalImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{}

QUrl LocalImageProvider::urlFor(const QString &path)
{
    if (path.isEmpty())
        return {};
    // The URL-safe alphabet keeps slashes, "?" and "#" of the path from being read as URL syntax.
    // requestImage must decode with the same options.
    const QByteArray id = path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(QStringLiteral("image://%1/%2").arg(kName, QString::fromLatin1(id)));
}

void LocalImageProvider::installInto(QQmlEngine *engine)
{
    // The engine takes ownership of the provider.
    if (engine && !engine->imageProvider(kName))
        engine->addImageProvider(kName, new LocalImageProvider());
}

QImage LocalImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!decoded)
        return {};
    const QString path = QString::fromUtf8(*decoded);
    // A side the view leaves open (0) is bounded only by the other and the cap.
    const QSize bound(requestedSize.width() > 0 ? std::min(requestedSize.width(), kSideMax) : kSideMax,
                      requestedSize.height() > 0 ? std::min(requestedSize.height(), kSideMax) : kSideMax);
    const QImage image = LocalMedia::decodeScaled(path, [bound](QSize source) {
        // Pictures are shrunk to fit but not enlarged: 4000x3000 asked for at width 200 with open
        // height gives 200x150.
        if (source.width() <= bound.width() && source.height() <= bound.height())
            return source;
        // A very thin picture could lose a side: 10000x2 scaled to 2048 wide has height 0, which
        // is raised to 1.
        return source.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    });
    if (size)
        *size = image.size();
    return image;
}
