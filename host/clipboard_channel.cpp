/*
 * Turns clipboard content into something the composer can paste: an image as encoded bytes with
 * their type, or a list of local file paths. Both readers try the most direct format first and
 * fall back to a second one only when the first gives nothing usable. The channel handler maps two
 * method names to the matching calls in VeskChannels.
 */
#include "clipboard_channel.h"

#include "host_method_channel.h"
#include "vesk_channels.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace ClipboardChannel {

namespace {

// The file-manager copy list: an action line, then one URL a line.
const QString kCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

// The shared filter for both file sources: it drops empty paths, repeats, missing files and
// folders. The set makes the repeat check quick, while the list keeps the order.
bool takePath(const QString &path, QSet<QString> &taken, QStringList &out)
{
    if (path.isEmpty() || taken.contains(path))
        return false;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    taken.insert(path);
    out.append(path);
    return true;
}

QString pathOfLine(const QString &line)
{
    if (line.startsWith(u'/'))
        return line;
    const QUrl url(line);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

QVariant readImage(const QMimeData *mime)
{
    if (!mime)
        return {};
    // Encoded bytes are passed on untouched, so a GIF keeps its animation and a JPEG is not
    // compressed again. An empty entry moves on to the next type.
    for (const char *type : {"image/png", "image/jpeg", "image/gif"}) {
        const QString format = QString::fromLatin1(type);
        if (!mime->hasFormat(format))
            continue;
        const QByteArray data = mime->data(format);
        if (!data.isEmpty())
            return QVariantMap{{QStringLiteral("mimeType"), format}, {QStringLiteral("data"), data}};
    }
    if (!mime->hasImage())
        return {};
    // Only decoded pixels are left at this point, so they are encoded as PNG, which loses nothing.
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return {};
    return QVariantMap{{QStringLiteral("mimeType"), QStringLiteral("image/png")}, {QStringLiteral("data"), png}};
}

QStringList readFiles(const QMimeData *mime)
{
    QStringList out;
    if (!mime)
        return out;
    QSet<QString> taken;
    if (mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            if (url.isLocalFile())
                takePath(url.toLocalFile(), taken, out);
        }
    }
    // The copy list is read only if the URLs gave no usable file, for example when they were all
    // web links or folders.
    if (!out.isEmpty() || !mime->hasFormat(kCopiedFilesFormat))
        return out;
    const QStringList lines = QString::fromUtf8(mime->data(kCopiedFilesFormat)).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // The action word counts only on the first line.
        if (i == 0 && (line == u"copy" || line == u"cut"))
            continue;
        takePath(pathOfLine(line), taken, out);
    }
    return out;
}

MethodHandler handler()
{
    return syncMethodHandler(kName, [](const MethodCall &call) -> QVariant {
        if (call.method == u"readImage")
            return VeskChannels::readClipboardImage();
        if (call.method == u"readFiles")
            return VeskChannels::readClipboardFiles();
        // Throwing keeps an unsupported method apart from a null result, which is a normal answer
        // for an image.
        throw UnknownMethod{};
    });
}

} // namespace ClipboardChannel
