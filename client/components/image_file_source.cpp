/*
 * Keeps the process-wide pointer to the installed file source, announces its replacement, and
 * turns byte counts into a progress fraction.
 */
#include "image_file_source.h"

#include <QPointer>
#include <algorithm>

namespace {
QPointer<ImageFileSource> &installed()
{
    // Turns null by itself when the source is destroyed, since it is not owned here.
    static QPointer<ImageFileSource> source;
    return source;
}
} // namespace

std::optional<double> ImageFileProgress::fraction() const
{
    if (isDownloadingCompleted)
        return 1.0;
    if (totalSize > 0 && downloadedSize > 0)
        return std::clamp(static_cast<double>(downloadedSize) / static_cast<double>(totalSize), 0.0, 1.0);
    return std::nullopt;
}

ImageFileSource *ImageFileSource::shared() { return installed().data(); }

void ImageFileSource::setShared(ImageFileSource *source)
{
    // Stored before the signal, so a listener calling shared() gets the new source.
    installed() = source;
    emit ImageFileSourceNotifier::instance().sourceChanged();
}

ImageFileSourceNotifier &ImageFileSourceNotifier::instance()
{
    static auto *notifier = new ImageFileSourceNotifier;
    return *notifier;
}
