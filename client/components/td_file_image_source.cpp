/*
 * Adapts the TDLib client and its file centre to the image source interface: slot and path
 * requests are passed on, and progress reports are converted to the interface's own type.
 */
#include "td_file_image_source.h"

#include "tdlib/td_client.h"
#include "tdlib/td_image_loader.h"

#include <QPointer>

TdFileImageSource::TdFileImageSource(TdClient &client, TdFileCenter &files, QObject *parent)
    : ImageFileSource(),
      m_client(client),
      m_files(files)
{
    // The base is built without a parent, so it is set here.
    setParent(parent);
    connect(&m_client, &TdClient::activeSlotChanged, this, &ImageFileSource::activeSlotChanged);
}

TdFileImageSource::TdFileImageSource(TdClient &client, QObject *parent)
    : TdFileImageSource(client, TdFileCenter::of(client), parent)
{}

int TdFileImageSource::activeSlot() const { return m_client.activeSlot(); }

QCoro::Task<std::optional<QString>> TdFileImageSource::path(qint64 fileId) { return m_files.path(fileId); }

std::unique_ptr<ImageProgressSubscription> TdFileImageSource::subscribeProgress(qint64 fileId, ProgressHandler handler)
{
    QPointer<TdFileProgressListener> listener = m_files.progress(fileId);
    // With the listener as context, the connection and the handler it holds go away together with
    // the listener.
    connect(listener.data(), &TdFileProgressListener::progressed, listener.data(),
            [handler = std::move(handler)](const TdFileProgress &p) {
                handler(ImageFileProgress{p.downloadedSize, p.downloadedPrefixSize, p.totalSize, p.isDownloadingActive,
                                          p.isDownloadingCompleted});
            });
    // The guarded pointer prevents a second deletion when the listener has already been destroyed
    // elsewhere.
    return std::make_unique<ImageProgressSubscription>([listener] {
        if (listener)
            delete listener.data();
    });
}
