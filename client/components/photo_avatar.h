#pragma once

#include "components/image_file_source.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSize>
#include <QUrl>
#include <optional>

struct TdFileRef;

// Decode size of a picture in device pixels; a missing side keeps the aspect ratio.
struct DecodedImageSize {
    std::optional<int> width;
    std::optional<int> height;
    bool operator==(const DecodedImageSize &) const = default;
};

namespace ImageSizing {
// Each side capped at 1920; none or below 1 gives none; both none gives none.
std::optional<DecodedImageSize> boundedImageCacheSize(std::optional<int> width, std::optional<int> height);
int cacheSizePx(double logical, double devicePixelRatio);
// None for an infinite, NaN or non-positive constraint.
std::optional<int> cacheSizePxFromConstraint(double constraint, double devicePixelRatio);
// The placeholder letter: the first grapheme, upper-cased; "?" for a blank name.
QString initial(const QString &name);
// The ring's text: round(clamp(f x 100, 1, 99)) and "%" for 0 < f < 1, else empty.
QString progressText(std::optional<double> fraction);
// A data address for mini-thumbnail bytes.
QUrl miniThumbnailUrl(const QByteArray &bytes);
} // namespace ImageSizing

// The loading state of one avatar: its file, then the mini thumbnail, then the initial.
class PhotoAvatarState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Name of the person or chat.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // TDLib file id of the small photo; 0 for none.
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY fileChanged)
    // Mini-thumbnail bytes of the photo.
    Q_PROPERTY(QByteArray miniThumbnail READ miniThumbnail WRITE setMiniThumbnail NOTIFY fileChanged)
    // What to show: the downloaded file, else the mini thumbnail, else empty.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    // The placeholder's letter and colour.
    Q_PROPERTY(QString initial READ initial NOTIFY nameChanged)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor NOTIFY nameChanged)

public:
    explicit PhotoAvatarState(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 id);
    QByteArray miniThumbnail() const { return m_miniThumbnail; }
    void setMiniThumbnail(const QByteArray &bytes);
    // Sets the photo from a file record (null for none).
    void setPhoto(const TdFileRef *photo);

    QUrl source() const;
    QString initial() const { return ImageSizing::initial(m_name); }
    QColor placeholderColor() const;
    QString downloadedPath() const { return m_file; }

    // A photo is given: a file id above 0 or mini-thumbnail bytes.
    bool hasPhoto() const { return m_fileId > 0 || !m_miniThumbnail.isEmpty(); }
    // Runs the load rules again (after a configuration or slot change).
    Q_INVOKABLE void load();

signals:
    void nameChanged();
    void fileChanged();
    void sourceChanged();

private:
    QCoro::Task<> fetch(qint64 fileId, int slot);
    void scheduleLoad();
    void setFile(const QString &path);

    QString m_name;
    qint64 m_fileId = 0;
    QByteArray m_miniThumbnail;
    QString m_file;
    std::optional<qint64> m_loadedFileId;
    std::optional<int> m_loadedSlot;
    bool m_loadScheduled = false;
};

// The loading state of one TDLib image: file, thumbnail, mini thumbnail or flat fill,
// with throttled download progress.
class TdImageState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // TDLib file id; 0 for none.
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY fileChanged)
    // File id of the thumbnail; 0 for none.
    Q_PROPERTY(qint64 thumbnailId READ thumbnailId WRITE setThumbnailId NOTIFY fileChanged)
    // Mini-thumbnail bytes.
    Q_PROPERTY(QByteArray miniThumbnail READ miniThumbnail WRITE setMiniThumbnail NOTIFY fileChanged)
    // Draw the progress overlay while the file is missing.
    Q_PROPERTY(bool showProgress READ showProgress WRITE setShowProgress NOTIFY fileChanged)
    // What to show; empty for the flat fill.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    // The progress overlay is shown.
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY progressChanged)
    // Fraction between 0 and 1, or -1 for a spinning ring.
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY progressChanged)
    // The ring's percentage text.
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)

public:
    static constexpr qint64 kProgressRepaintMs = 120;

    explicit TdImageState(QObject *parent = nullptr);
    ~TdImageState() override;

    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 id);
    qint64 thumbnailId() const { return m_thumbnailId; }
    void setThumbnailId(qint64 id);
    QByteArray miniThumbnail() const { return m_miniThumbnail; }
    void setMiniThumbnail(const QByteArray &bytes);
    bool showProgress() const { return m_showProgress; }
    void setShowProgress(bool on);
    void setFile(const TdFileRef *file);
    // A file record is given: a file id above 0 or mini-thumbnail bytes.
    bool hasFile() const { return m_fileId > 0 || !m_miniThumbnail.isEmpty(); }

    QUrl source() const;
    bool progressVisible() const;
    double progressFraction() const;
    QString progressText() const;
    // Repaints made for progress events.
    int progressRepaints() const { return m_progressRepaints; }

    // Decode size for QML's sourceSize (0 = that side free).
    Q_INVOKABLE QSize decodeSize(int cacheWidth, int cacheHeight, double layoutWidth, double layoutHeight,
                                 double dpr) const;
    Q_INVOKABLE void load();

signals:
    void fileChanged();
    void sourceChanged();
    void progressChanged();

private:
    QCoro::Task<> fetchFile(qint64 fileId, int slot);
    QCoro::Task<> fetchThumbnail(qint64 fileId, qint64 thumbId, int slot);
    void onProgress(qint64 fileId, int slot, const ImageFileProgress &progress);
    void scheduleLoad();

    qint64 m_fileId = 0;
    qint64 m_thumbnailId = 0;
    QByteArray m_miniThumbnail;
    bool m_showProgress = false;
    QString m_file;
    QString m_thumbnailFile;
    std::optional<qint64> m_loadedFileId;
    std::optional<qint64> m_loadedThumbnailId;
    std::optional<int> m_loadedSlot;
    std::optional<ImageFileProgress> m_progress;
    std::unique_ptr<ImageProgressSubscription> m_subscription;
    std::optional<qint64> m_lastProgressRepaint;
    int m_progressRepaints = 0;
    bool m_loadScheduled = false;
};
