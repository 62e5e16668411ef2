#pragma once

#include "local_media.h"

#include <QAbstractListModel>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The media send sheet: the items to send with their previews, captions, removal, dropped
// additions and the choice between compressed photos, originals and files. It answers once
// (finished): with the bundle to send, or with nothing when closed another way.
class MediaSendSheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the composer")
    // "Send" for one item, "Send N" for more.
    Q_PROPERTY(QString title READ title NOTIFY itemsChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE select NOTIFY currentChanged)
    // The previewed item: "photo", "video", "animation" or "document"; its shown file.
    Q_PROPERTY(QString currentKind READ currentKind NOTIFY currentChanged)
    Q_PROPERTY(QUrl currentSource READ currentSource NOTIFY currentChanged)
    // The current photo through the scaled decoder.
    Q_PROPERTY(QUrl currentPreview READ currentPreview NOTIFY currentChanged)
    Q_PROPERTY(QString currentFileName READ currentFileName NOTIFY currentChanged)
    // The size line of the card; empty when the size cannot be read.
    Q_PROPERTY(QString currentSizeText READ currentSizeText NOTIFY currentChanged)
    // Raised by every preview change; a video player that loaded for an older value stops.
    Q_PROPERTY(int previewGeneration READ previewGeneration NOTIFY currentChanged)
    Q_PROPERTY(bool sendAsFile READ sendAsFile NOTIFY choiceChanged)
    // "compressed" or "original".
    Q_PROPERTY(QString quality READ qualityName NOTIFY choiceChanged)
    // Some item is a photo or a video: the Compress and Original chips show.
    Q_PROPERTY(bool showsQuality READ showsQuality NOTIFY itemsChanged)
    // Not as files and the current item is a photo.
    Q_PROPERTY(bool canEditCurrent READ canEditCurrent NOTIFY choiceChanged)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    // Files are dragged over the sheet.
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)

public:
    enum Role { PathRole = Qt::UserRole + 1, SourceRole, ThumbRole, KindRole, FileNameRole, CurrentRole };
    Q_ENUM(Role)

    explicit MediaSendSheetModel(QList<MediaSendItem> items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QList<MediaSendItem> items() const { return m_items; }
    QString title() const;
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    QString currentKind() const;
    QUrl currentSource() const;
    QUrl currentPreview() const;
    QString currentFileName() const;
    QString currentSizeText() const;
    int previewGeneration() const { return m_generation; }
    bool sendAsFile() const { return m_sendAsFile; }
    MediaSendQuality quality() const { return m_quality; }
    QString qualityName() const;
    bool showsQuality() const;
    bool canEditCurrent() const;
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool dragging() const { return m_dragging; }
    void setDragging(bool on);
    bool isFinished() const { return m_finished; }

    static QString kindName(LocalMediaKind kind);

    Q_INVOKABLE void select(int index);
    // Removes the item; removing the last one closes the sheet with nothing.
    Q_INVOKABLE void removeAt(int index);
    Q_INVOKABLE void selectCompressed();
    Q_INVOKABLE void selectOriginal();
    Q_INVOKABLE void selectSendAsFile();
    // Appends dropped files that are not in the list yet; folders, missing and empty files
    // are left out. Answers how many were added.
    Q_INVOKABLE int appendDroppedUrls(const QList<QUrl> &urls);
    int appendDroppedPaths(const QStringList &paths);
    // The image editor's result for the current photo.
    Q_INVOKABLE void setEditedPath(const QString &path);
    // Asks for the image editor on the current photo (editRequested).
    Q_INVOKABLE void editCurrent();
    Q_INVOKABLE void send();
    Q_INVOKABLE void close();
    // A key in the caption field: Ctrl+Enter sends. True when handled.
    Q_INVOKABLE bool handleCaptionKey(int key, int modifiers);

signals:
    void itemsChanged();
    void currentChanged();
    void choiceChanged();
    void captionChanged();
    void draggingChanged();
    // The image editor should open on this file, the current photo's shown one (its edited copy
    // once edited); its result comes back through setEditedPath.
    void editRequested(const QString &path);
    // Once: the bundle to send, or nothing.
    void finished(const std::optional<MediaSendBundle> &bundle);
    // Dropped files that could not be added.
    void dropSkipped(const QStringList &paths);

private:
    void finish(std::optional<MediaSendBundle> bundle);
    void currentMoved();

    QList<MediaSendItem> m_items;
    int m_current = 0;
    int m_generation = 0;
    bool m_sendAsFile = false;
    MediaSendQuality m_quality = MediaSendQuality::compressed;
    QString m_caption;
    bool m_dragging = false;
    bool m_finished = false;
};
