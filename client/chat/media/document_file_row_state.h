#pragma once

#include "file_downloads.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QUrl>
#include <functional>

// The state behind a document row: the download phase and its progress, the subtitle,
// and the taps (download, cancel, reveal in the file manager, open).
class DocumentFileRowState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // TDLib file id of the document; 0 when it has no file.
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY documentChanged)
    // File name shown as the title.
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY documentChanged)
    // Size in bytes from the message.
    Q_PROPERTY(qint64 fileSize READ fileSize WRITE setFileSize NOTIFY documentChanged)
    // The file is on disk; set by the row itself once it is.
    Q_PROPERTY(bool downloaded READ isDownloaded WRITE setDownloaded NOTIFY downloadedChanged)
    // The message is still being sent: taps do nothing.
    Q_PROPERTY(bool uploading READ isUploading WRITE setUploading NOTIFY uploadingChanged)
    // The item whose window shows the toasts.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY contextChanged)
    // Idle, Downloading or Done.
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    // Bytes downloaded and the total.
    Q_PROPERTY(qint64 downloadedBytes READ downloadedBytes NOTIFY changed)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY changed)
    // 0..1, or -1 while the ring is indeterminate.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // "12.0 KB" while idle or done, "1.0 KB / 12.0 KB" while downloading.
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    // The action after the size: "Download", the reveal label, or empty while downloading.
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    // Local path once known.
    Q_PROPERTY(QString localPath READ localPath NOTIFY changed)
    // A tap on a downloaded file opens it with the desktop's application instead of showing
    // it in its folder.
    Q_PROPERTY(bool opensOnTap READ opensOnTap WRITE setOpensOnTap NOTIFY documentChanged)

public:
    enum Phase { Idle, Downloading, Done };
    Q_ENUM(Phase)

    using Revealer = std::function<QCoro::Task<bool>(QString path)>;
    using FileOpener = std::function<bool(const QUrl &file)>;
    // Asks whether a file that may run code is to be opened; true to open it.
    using OpenConfirmer = std::function<QCoro::Task<bool>(QString fileName)>;

    // Over the shared file centre, the shared file revealer and QDesktopServices.
    explicit DocumentFileRowState(QObject *parent = nullptr);
    DocumentFileRowState(FileDownloads &downloads, Revealer reveal, FileOpener open, QObject *parent = nullptr);

    // A whole document at once; starts over when the file id changes.
    void setDocument(qint64 fileId, const QString &fileName, qint64 size, bool downloaded);

    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 id);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    qint64 fileSize() const { return m_size; }
    void setFileSize(qint64 size);
    bool isDownloaded() const { return m_downloaded; }
    void setDownloaded(bool downloaded);
    bool isUploading() const { return m_uploading; }
    void setUploading(bool uploading);
    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *item);
    bool opensOnTap() const { return m_opensOnTap; }
    void setOpensOnTap(bool opens);
    // The question before opening a file that may run code; a dialog over the context's
    // window by default.
    void setOpenConfirmer(OpenConfirmer confirm) { m_confirmOpen = std::move(confirm); }

    Phase phase() const { return m_phase; }
    qint64 downloadedBytes() const { return m_downloadedBytes; }
    qint64 totalBytes() const { return m_totalBytes; }
    double progress() const;
    QString sizeText() const;
    QString actionText() const;
    QString localPath() const { return m_localPath; }

    // "0 B", "1023 B", "1.5 KB", "1.0 MB", "3.00 GB".
    static QString formatBytes(qint64 bytes);
    // The label of the action on a downloaded file.
    static QString doneActionLabel();

    // A tap on the row: download when idle, reveal when done.
    Q_INVOKABLE void tapRow();
    // A tap on the glyph: cancel while downloading, else as a row tap.
    Q_INVOKABLE void tapGlyph();
    // Opens the downloaded file with the desktop's default application; local files only.
    // A file that may run code (a launcher, a program, a script) is opened only once the
    // user agrees.
    Q_INVOKABLE void openFile();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void documentChanged();
    void downloadedChanged();
    void uploadingChanged();
    void contextChanged();
    void changed();
    // A toast was shown with this string key.
    void toastShown(const QString &key);

private:
    void restart();
    void bootstrap();
    void onProgress(const TdFileProgress &progress);
    QCoro::Task<> startDownload();
    void cancel();
    QCoro::Task<> openDone(bool openInApp);
    void markDownloaded();
    void toast(const QString &key);
    // The remembered path when its file is still on disk, else a fresh one from TDLib.
    QCoro::Task<std::optional<QString>> existingPath();

    FileDownloads &m_downloads;
    Revealer m_reveal;
    FileOpener m_open;
    OpenConfirmer m_confirmOpen;
    bool m_opensOnTap = false;
    QPointer<QQuickItem> m_context;
    qint64 m_fileId = 0;
    QString m_fileName;
    qint64 m_size = 0;
    bool m_downloaded = false;
    bool m_uploading = false;
    bool m_complete = true;

    Phase m_phase = Idle;
    qint64 m_downloadedBytes = 0;
    qint64 m_totalBytes = 0;
    QString m_localPath;
    bool m_cancelled = false;
    bool m_starting = false;
    QPointer<QObject> m_subscription;
    // Bumped on every new document, so that late answers for the old one are dropped.
    quint64 m_generation = 0;
};
