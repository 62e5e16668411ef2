#pragma once

#include <QQuickImageProvider>
#include <QUrl>

class QQmlEngine;

// Local image files for the send sheet's previews and thumbnails, decoded off the UI thread
// at the size the view asks for, so that a huge picture is never decoded in full.
// Addresses are "image://localmedia/<the path, base64url>".
class LocalImageProvider : public QQuickImageProvider {
public:
    LocalImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QUrl urlFor(const QString &path);
    // Adds the provider to the engine once.
    static void installInto(QQmlEngine *engine);

    // The largest side decoded when the view asks for no size.
    static constexpr int kSideMax = 2048;
};
