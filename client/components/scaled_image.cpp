#include "scaled_image.h"

#include "scaled_png_reader.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace ScaledImage {

QImage decode(const QString &path, const std::function<QSize(QSize)> &targetFor)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The header alone gives the size; the pixels are decoded at the target size.
    const QSize source = reader.size();
    const QSize target = source.isValid() ? targetFor(source) : QSize();
    if (!target.isValid() || target.isEmpty())
        return {};
    if (target != source && reader.format() == "png") {
        // Qt's PNG decoder holds the full picture before scaling; this one never does.
        const QImage scaled = ScaledPngReader::read(path, target);
        if (!scaled.isNull())
            return scaled;
    }
    if (qint64(source.width()) * source.height() > kFullDecodePixelsMax
        && (target == source || !reader.supportsOption(QImageIOHandler::ScaledSize) || reader.format() == "png"))
        return {};
    if (target != source)
        reader.setScaledSize(target);
    QImage image = reader.read();
    // A handler that ignored the scaled size still gives the size asked for.
    if (!image.isNull() && image.size() != target && image.size() != target.transposed()) {
        const bool turned = (image.width() > image.height()) != (target.width() > target.height());
        image = image.scaled(turned ? target.transposed() : target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QSize fitWithin(QSize source, QSize bounds)
{
    if (source.width() < 1 || source.height() < 1 || bounds.width() < 1 || bounds.height() < 1)
        return {};
    const double scale
        = std::min({1.0, double(bounds.width()) / source.width(), double(bounds.height()) / source.height()});
    return {std::max(1, int(std::lround(source.width() * scale))),
            std::max(1, int(std::lround(source.height() * scale)))};
}

} // namespace ScaledImage
