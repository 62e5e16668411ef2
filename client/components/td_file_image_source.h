#pragma once

#include "image_file_source.h"

class TdClient;
class TdFileCenter;

// Images and avatars over the TDLib file-download centre.
class TdFileImageSource : public ImageFileSource {
    Q_OBJECT
public:
    TdFileImageSource(TdClient &client, TdFileCenter &files, QObject *parent = nullptr);
    // Over the client's file centre.
    explicit TdFileImageSource(TdClient &client, QObject *parent = nullptr);

    int activeSlot() const override;
    QCoro::Task<std::optional<QString>> path(qint64 fileId) override;
    std::unique_ptr<ImageProgressSubscription> subscribeProgress(qint64 fileId, ProgressHandler handler) override;

private:
    TdClient &m_client;
    TdFileCenter &m_files;
};
