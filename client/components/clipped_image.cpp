/*
 * Decodes a picture from a local file or a base64 data address and paints it scaled, centred and
 * clipped to rounded corners. Changing the source or the requested size decodes again at once on
 * the calling thread, while radius and cover only repaint the image already held. That image is
 * null whenever nothing could be decoded, and both readiness and painting depend on it.
 */
#include "clipped_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

// The formats that the first bytes tell: a reader told one with detection off asks no image
// plug-in whether it reads the format, which would load every plug-in installed.
QByteArray formatOfHead(QIODevice &device)
{
    // Peeking leaves the device at its start, so the reader still sees these signature bytes.
    const QByteArray head = device.peek(8);
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QByteArrayLiteral("png");
    if (head.startsWith(QByteArrayLiteral("\xff\xd8\xff")))
        return QByteArrayLiteral("jpeg");
    return {};
}

} // namespace

ClippedImage::ClippedImage(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ClippedImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    reload();
}

void ClippedImage::setSourceSize(const QSize &size)
{
    if (size == m_sourceSize)
        return;
    m_sourceSize = size;
    emit sourceChanged();
    reload();
}

void ClippedImage::setCornerRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit cornerRadiusChanged();
    update();
}

void ClippedImage::setCover(bool cover)
{
    if (cover == m_cover)
        return;
    m_cover = cover;
    emit coverChanged();
    update();
}

QImage ClippedImage::decode(const QUrl &source, const QSize &requested)
{
    QByteArray bytes;
    QString path;
    if (source.scheme() == QLatin1String("data")) {
        const QString text = source.toString(QUrl::FullyEncoded);
        const qsizetype comma = text.indexOf(u',');
        // Only base64 payloads are taken, as in "data:image/png;base64,..."; percent-encoded data
        // yields a null image.
        if (comma < 0 || !text.left(comma).endsWith(QLatin1String(";base64")))
            return {};
        const auto decoded
            = QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        bytes = *decoded;
    } else if (source.isLocalFile()) {
        path = source.toLocalFile();
    } else {
        return {};
    }
    QBuffer buffer(&bytes);
    QFile file(path);
    QIODevice &device = path.isEmpty() ? static_cast<QIODevice &>(buffer) : file;
    QImageReader reader;
    const QByteArray format = device.open(QIODevice::ReadOnly) ? formatOfHead(device) : QByteArray();
    if (!format.isEmpty()) {
        reader.setDevice(&device);
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    } else if (path.isEmpty()) {
        reader.setDevice(&buffer);
    } else {
        // Other formats as before, the file's suffix included.
        file.close();
        reader.setFileName(path);
    }
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // With both sides 0 the picture is decoded at full size and the cap below is not applied.
    if (natural.isValid() && (requested.width() > 0 || requested.height() > 0)) {
        QSize target = natural;
        // With both sides given, takes the smallest size that still covers the request, without
        // enlarging: a 4000x3000 picture asked for at 200x200 is decoded at 266x200. With one side
        // given, the other is bounded by 1000 times its natural length, so only the given side
        // limits the scale.
        if (requested.width() > 0 && requested.height() > 0)
            target = natural.scaled(requested, Qt::KeepAspectRatioByExpanding).boundedTo(natural);
        else if (requested.width() > 0)
            target = natural.scaled(requested.width(), natural.height() * 1000, Qt::KeepAspectRatio).boundedTo(natural);
        else
            target = natural.scaled(natural.width() * 1000, requested.height(), Qt::KeepAspectRatio).boundedTo(natural);
        // Caps the longer side, so a target of 4000x3000 becomes 1920x1440.
        if (target.width() > 1920 || target.height() > 1920)
            target = target.scaled(1920, 1920, Qt::KeepAspectRatio);
        reader.setScaledSize(target);
    }
    return reader.read();
}

void ClippedImage::reload()
{
    // Read before the image is replaced, so the signal fires only when readiness flips; swapping
    // one picture for another just repaints.
    const bool wasReady = ready();
    QImage next = m_source.isEmpty() ? QImage() : decode(m_source, m_sourceSize);
    // A failed decode of a new address leaves nothing shown, so the owner's fallback shows.
    m_image = std::move(next);
    if (wasReady != ready())
        emit readyChanged();
    update();
}

// The hints and the clip stay set on the painter, so a caller that draws more with it must save
// and restore its state.
void ClippedImage::drawClipped(QPainter *painter, const QImage &image, const QRectF &box, double radius, bool cover)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, radius, radius);
        painter->setClipPath(clip);
    }
    // A 200x100 image in a 100x100 box covers it at 200x100 from x = -50, or fits at 100x50 from y
    // = 25.
    const QSizeF scaled
        = QSizeF(image.size()).scaled(box.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    painter->drawImage(target, image);
}

void ClippedImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    drawClipped(painter, m_image, QRectF(0, 0, width(), height()), m_radius, m_cover);
}
