#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Download progress of one TDLib file.
struct ImageFileProgress {
    qint64 downloadedSize = 0;
    qint64 downloadedPrefixSize = 0;
    qint64 totalSize = 0;
    bool isDownloadingActive = false;
    bool isDownloadingCompleted = false;

    // 1.0 when completed; the downloaded part when both sizes are known; else none.
    std::optional<double> fraction() const;
};

// A progress listener; dropping it stops the listening.
class ImageProgressSubscription {
public:
    explicit ImageProgressSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    ~ImageProgressSubscription()
    {
        if (m_cancel)
            m_cancel();
    }
    ImageProgressSubscription(const ImageProgressSubscription &) = delete;
    ImageProgressSubscription &operator=(const ImageProgressSubscription &) = delete;

private:
    std::function<void()> m_cancel;
};

// Where images and avatars get TDLib files: the local path of a file (downloading it
// when missing) and its progress, keyed by the active account slot. The file-download
// centre provides it; until one is installed, views stay on their fallbacks.
class ImageFileSource : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(const ImageFileProgress &)>;

    // The active account slot; loads are keyed by it.
    virtual int activeSlot() const = 0;
    // The local path of a file, downloading it first when needed; none on failure.
    virtual QCoro::Task<std::optional<QString>> path(qint64 fileId) = 0;
    // Listens to a file's progress until the subscription is dropped.
    virtual std::unique_ptr<ImageProgressSubscription> subscribeProgress(qint64 fileId, ProgressHandler handler) = 0;

    static ImageFileSource *shared();
    // Installs the process's source (not owned); nullptr removes it.
    static void setShared(ImageFileSource *source);

signals:
    // The active slot changed: every view loads again.
    void activeSlotChanged();
};

// Announces a change of the installed source to the views.
class ImageFileSourceNotifier : public QObject {
    Q_OBJECT
public:
    static ImageFileSourceNotifier &instance();
signals:
    void sourceChanged();
};
