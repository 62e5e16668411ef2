/*
 * Sorts local files into photos, videos, animations and documents, and makes the smaller JPEG
 * copies that photos are sent as. collect filters the given paths and has classify judge each
 * remaining file, by content first and by name second. Before sending, prepareLocalMediaPath runs
 * writeCompressedPhoto on a worker thread and falls back to the given path when no copy results.
 * The functions keep no state between calls beyond constant lookup tables.
 */
#include "local_media.h"

#include "components/scaled_image.h"
#include "composer_temp_files.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QSet>
#include <QtConcurrent/QtConcurrent>
#include <cmath>
#include <functional>

namespace LocalMedia {

namespace {

const QSet<QString> &imageExtensions()
{
    // Entries are lower case with the dot, the form extensionOf returns. ".gif" is absent because
    // kindForName handles it before looking here.
    static const QSet<QString> set{u".png"_qs,  u".jpg"_qs, u".jpeg"_qs, u".webp"_qs, u".heic"_qs,
                                   u".heif"_qs, u".bmp"_qs, u".tif"_qs,  u".tiff"_qs};
    return set;
}

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> set{u".mp4"_qs, u".mov"_qs, u".m4v"_qs, u".webm"_qs, u".mkv"_qs};
    return set;
}

// Content types sent as photos and videos; other image and video types go as documents.
const QStringList kPhotoTypes{u"image/png"_qs,  u"image/jpeg"_qs, u"image/webp"_qs, u"image/bmp"_qs,
                              u"image/tiff"_qs, u"image/heif"_qs, u"image/heic"_qs};
const QStringList kVideoTypes{u"video/mp4"_qs, u"video/quicktime"_qs, u"video/webm"_qs, u"video/x-matroska"_qs,
                              u"video/x-m4v"_qs};

// inherits also accepts types derived from a listed one, not just exact names.
bool inheritsAny(const QMimeType &type, const QStringList &names)
{
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &n) { return type.inherits(n); });
}

int scaledSide(int side, double scale)
{
    const long rounded = std::lround(double(side) * scale);
    // Needs a side of at least 1, or the clamp bounds would be reversed; compressedSize rejects
    // smaller ones first. A side of 1 at scale 0.4 rounds to 0 and is raised to 1.
    return int(std::clamp<long>(rounded, 1, side));
}

} // namespace

QString extensionOf(const QString &path)
{
    // The folders are cut off first, so a dot in a folder name does not count: "/a.b/readme" gives
    // "", "/a/Photo.JPG" gives ".jpg".
    const QString name = path.section(u'/', -1).toLower();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

LocalMediaKind kindForName(const QString &path, bool treatUnknownAsPhoto)
{
    const QString ext = extensionOf(path);
    if (ext == u".gif")
        return LocalMediaKind::animation;
    if (videoExtensions().contains(ext))
        return LocalMediaKind::video;
    if (imageExtensions().contains(ext))
        return LocalMediaKind::photo;
    return treatUnknownAsPhoto ? LocalMediaKind::photo : LocalMediaKind::document;
}

LocalMediaKind classify(const QString &path, bool treatUnknownAsPhoto)
{
    const LocalMediaKind byName = kindForName(path, treatUnknownAsPhoto);
    static const QMimeDatabase db;
    // Looks at the bytes alone and ignores the name, so a wrong extension cannot sway the result.
    const QMimeType content = db.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    // Content that names no type (unreadable, empty, unknown bytes) leaves it to the name.
    if (!content.isValid() || content.isDefault() || content.name() == u"application/x-zerosize")
        return byName;
    if (content.inherits(u"image/gif"_qs))
        return LocalMediaKind::animation;
    if (inheritsAny(content, kPhotoTypes))
        return LocalMediaKind::photo;
    if (inheritsAny(content, kVideoTypes))
        return LocalMediaKind::video;
    // A recognised type outside the lists ends here even when treatUnknownAsPhoto is set; that
    // flag only matters when the name decides.
    return LocalMediaKind::document;
}

QString extensionForImageMime(const QString &mimeType)
{
    static const QHash<QString, QString> map{{u"image/jpeg"_qs, u"jpg"_qs},  {u"image/gif"_qs, u"gif"_qs},
                                             {u"image/webp"_qs, u"webp"_qs}, {u"image/heic"_qs, u"heic"_qs},
                                             {u"image/heif"_qs, u"heif"_qs}, {u"image/bmp"_qs, u"bmp"_qs}};
    return map.value(mimeType.toLower(), u"png"_qs);
}

bool isGifMime(const QString &mimeType) { return mimeType.toLower() == u"image/gif"; }

QString formatByteSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_qs;
    if (bytes >= 1024 * 1024)
        return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_qs;
    // One decimal below 10 KB, none from there on: 1536 gives "1.5 KB", 15000 gives "15 KB".
    return QString::number(double(bytes) / 1024.0, 'f', bytes < 10240 ? 1 : 0) + u" KB"_qs;
}

QString fileNameOf(const QString &path)
{
    // Without any separator both searches give -1, so the mid call below starts at 0 and returns
    // the whole path.
    const qsizetype at = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(at + 1);
}

Collected collect(const QStringList &paths, bool treatUnknownAsPhoto)
{
    Collected out;
    for (const QString &given : paths) {
        // Blank texts are dropped without a trace; only paths that name something unusable are
        // listed in skipped.
        const QString path = given.trimmed();
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (!info.exists() || info.isDir() || info.size() == 0) {
            out.skipped.append(path);
            continue;
        }
        // The edited path starts empty, so sendPath gives the original until an edit is stored.
        out.items.append({path, classify(path, treatUnknownAsPhoto), {}});
    }
    return out;
}

QSize compressedSize(QSize source)
{
    if (source.width() < 1 || source.height() < 1)
        return {};
    const int longer = std::max(source.width(), source.height());
    // Photos are not enlarged: 4000x3000 has scale 0.32 and becomes 1280x960, while 800x600 keeps
    // scale 1.
    const double scale = longer > kPhotoSideMax ? double(kPhotoSideMax) / double(longer) : 1.0;
    return {scaledSide(source.width(), scale), scaledSide(source.height(), scale)};
}

QImage decodeScaled(const QString &path, const std::function<QSize(QSize)> &targetFor)
{
    return ScaledImage::decode(path, targetFor);
}

QString writeCompressedPhoto(const QString &path)
{
    QImage image = decodeScaled(path, compressedSize);
    if (image.isNull())
        return {};
    // JPEG has no transparency, so the picture is painted onto an opaque canvas. The fill is
    // needed because a new QImage holds uninitialised pixels.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the writer reads the canvas.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // Frees the decoded pixels before encoding, so that both full bitmaps are not held through it.
    image = {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kPhotoQuality);
    if (!writer.write(flat) || bytes.isEmpty())
        return {};
    return ComposerTempFiles::write(u"vesk_send_"_qs, u"jpg"_qs, bytes).value_or(QString());
}

// The arguments are taken by value because the coroutine can outlive the caller's own variables
// while it waits.
QCoro::Task<QString> prepareLocalMediaPath(QString path, LocalMediaKind kind, MediaSendQuality quality, bool asFile)
{
    // Only photos sent as compressed media get a copy; everything else goes out from its own path
    // without a worker being started.
    if (asFile || quality == MediaSendQuality::original || kind != LocalMediaKind::photo)
        co_return path;
    // The future is made before the await: the system compiler destroys temporaries of an
    // awaited expression twice.
    QFuture<QString> decoding = QtConcurrent::run([path] { return writeCompressedPhoto(path); });
    const QString written = co_await decoding;
    co_return written.isEmpty() ? path : written;
}

} // namespace LocalMedia
