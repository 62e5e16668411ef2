#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

// What a local file is sent as. The order is used: photos and videos go together as albums.
enum class LocalMediaKind { photo, video, animation, document };
// How photos are sent as media: scaled down and re-encoded, or as they are.
enum class MediaSendQuality { compressed, original };

// One local file to send.
struct MediaSendItem {
    QString path;
    LocalMediaKind kind = LocalMediaKind::photo;
    // The edited copy, when the user edited the item.
    QString editedPath;
    QString sendPath() const { return editedPath.isEmpty() ? path : editedPath; }
    bool operator==(const MediaSendItem &) const = default;
};

// What the media send sheet hands over.
struct MediaSendBundle {
    QList<MediaSendItem> items;
    QString caption;
    // Everything goes as documents.
    bool asFiles = false;
    MediaSendQuality quality = MediaSendQuality::compressed;
};

// Local files on their way into a conversation: what kind each is, the photo preparation
// before sending, and the names and sizes the send sheet shows.
namespace LocalMedia {

// The longer side of a photo sent compressed, and its JPEG quality.
constexpr int kPhotoSideMax = 1280;
constexpr int kPhotoQuality = 80;

// The lower-cased extension of the last "/"-separated name, with its dot; "" without one.
QString extensionOf(const QString &path);
// The kind by the file's name alone.
LocalMediaKind kindForName(const QString &path, bool treatUnknownAsPhoto);
// The kind of an existing file: its content decides where it names a type (a PDF called
// photo.jpg is a document, a PNG called scan.dat a photo); else its name does.
LocalMediaKind classify(const QString &path, bool treatUnknownAsPhoto);

// A file extension (no dot) for image bytes of the MIME type; "png" for unknown types.
QString extensionForImageMime(const QString &mimeType);
bool isGifMime(const QString &mimeType);
// "1023 B", "1.0 KB", "10 KB", "1.0 MB": no locale, "." as decimal separator.
QString formatByteSize(qint64 bytes);
// The last name of a path split at "/" and "\"; "" for a path ending in a separator.
QString fileNameOf(const QString &path);

// Local paths turned into items, in order: each trimmed; empty texts, missing paths,
// folders and empty files are skipped and named in skipped.
struct Collected {
    QList<MediaSendItem> items;
    QStringList skipped;
};
Collected collect(const QStringList &paths, bool treatUnknownAsPhoto);

// The size a photo of the given size is sent at: the longer side at most kPhotoSideMax,
// each side at least 1.
QSize compressedSize(QSize source);
// Decodes the image at the size targetFor gives for its stored size, applying its EXIF
// orientation; large pictures are never decoded in full. A null image on failure.
QImage decodeScaled(const QString &path, const std::function<QSize(QSize)> &targetFor);
// Decodes the photo scaled (never the full pixels of a large one), applies its EXIF
// orientation, lays transparent areas on white and writes a JPEG into the private
// outgoing folder. The new file's path, or "" on any failure.
QString writeCompressedPhoto(const QString &path);

// The path to send for an item: a compressed photo's JPEG copy (decoded off the UI thread),
// else the given path; any failure gives the given path back.
QCoro::Task<QString> prepareLocalMediaPath(QString path, LocalMediaKind kind, MediaSendQuality quality, bool asFile);

} // namespace LocalMedia
