#pragma once

#include "message_bubble_data.h"

#include <QObject>
#include <QQmlEngine>
#include <QSizeF>

// What one content family of a bubble shows. A part reads the data of the bubble that owns it;
// a patch notifies only the part's properties whose values changed.
class BubbleContentPart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")

public:
    BubbleContentPart(const MessageBubbleData &data, QObject *parent);

protected:
    const MessageBubbleData &d() const { return *m_data; }
    const ChatMessage &msg() const { return *m_data->m_message; }

private:
    const MessageBubbleData *m_data;
};

// Text: the emoji-only size, forward line, link preview and rich blocks; the runs themselves
// are the bubble's, as captions use them too.
class BubbleTextPart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(bool emojiOnly READ emojiOnly NOTIFY emojiOnlyChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString forwardedFrom READ forwardedFrom NOTIFY forwardedFromChanged)
    Q_PROPERTY(bool hasLinkPreview READ hasLinkPreview NOTIFY hasLinkPreviewChanged)
    Q_PROPERTY(BubbleLinkPreviewItem linkPreview READ linkPreview NOTIFY linkPreviewChanged)
    // BubbleRichBlockItem list.
    Q_PROPERTY(QVariantList richBlocks READ richBlocks NOTIFY richBlocksChanged)
    Q_PROPERTY(bool hasRichBlocks READ hasRichBlocks NOTIFY hasRichBlocksChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    bool emojiOnly() const { return d().m_emojiOnly; }
    double fontSize() const { return fontSizeOf(d()); }
    static double fontSizeOf(const MessageBubbleData &data) { return data.m_emojiOnly ? 34 : 14; }
    QString forwardedFrom() const { return d().m_forwardedFrom; }
    bool hasLinkPreview() const { return msg().linkPreview.has_value(); }
    BubbleLinkPreviewItem linkPreview() const { return d().m_preview; }
    QVariantList richBlocks() const { return d().m_richBlocks; }
    bool hasRichBlocks() const { return !d().m_richBlocks.isEmpty(); }

    // The link preview's picture box in a card that wide; empty without a picture.
    Q_INVOKABLE QSizeF linkPreviewImageSize(double cardWidth) const;
    // A cell, caption or description text by its key, as rich text.
    Q_INVOKABLE QString pieceHtml(int key, const QColor &text, const QColor &link, const QColor &codeBackground,
                                  double fontSize) const;
    // A table block as one rich-text table: grid lines between cells, header and body fills,
    // column widths from the widest cell within 72..180.
    struct TableColors {
        QColor text, link, empty, grid, headerFill, bodyFill;
    };
    QString tableHtml(int blockIndex, const TableColors &colors) const;
    Q_INVOKABLE QString tableHtml(int blockIndex, const QColor &text, const QColor &link, const QColor &empty,
                                  const QColor &grid, const QColor &headerFill, const QColor &bodyFill) const
    {
        return tableHtml(blockIndex, TableColors{text, link, empty, grid, headerFill, bodyFill});
    }

signals:
    void emojiOnlyChanged();
    void fontSizeChanged();
    void forwardedFromChanged();
    void hasLinkPreviewChanged();
    void linkPreviewChanged();
    void richBlocksChanged();
    void hasRichBlocksChanged();
};

// A picture with its thumbnails: what photos, videos and stickers draw first.
class BubblePicturePart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(QString imageFileId READ imageFileId NOTIFY imageFileIdChanged)
    Q_PROPERTY(QString imageThumbnailId READ imageThumbnailId NOTIFY imageThumbnailIdChanged)
    Q_PROPERTY(QByteArray imageMiniThumbnail READ imageMiniThumbnail NOTIFY imageMiniThumbnailChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    QString imageFileId() const;
    QString imageThumbnailId() const;
    QByteArray imageMiniThumbnail() const;

signals:
    void imageFileIdChanged();
    void imageThumbnailIdChanged();
    void imageMiniThumbnailChanged();
};

// Photo or video, alone or in an album, with its caption.
class BubbleMediaPart : public BubblePicturePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(bool isVideo READ isVideo CONSTANT)
    Q_PROPERTY(bool hasCaption READ hasCaption NOTIFY hasCaptionChanged)
    // The caption shares the picture's bubble.
    Q_PROPERTY(bool groupsCaption READ groupsCaption NOTIFY groupsCaptionChanged)
    Q_PROPERTY(QString videoDurationText READ videoDurationText NOTIFY videoDurationTextChanged)

public:
    using BubblePicturePart::BubblePicturePart;
    bool isVideo() const { return d().m_kind == BubbleMetrics::ContentKind::Video; }
    bool hasCaption() const { return d().m_hasCaption; }
    bool groupsCaption() const { return d().m_hasCaption && d().m_groupImages; }
    QString videoDurationText() const { return d().m_videoDuration; }
    // The picture's box in a row that wide.
    Q_INVOKABLE QSizeF mediaSize(double layoutWidth) const;

signals:
    void hasCaptionChanged();
    void groupsCaptionChanged();
    void videoDurationTextChanged();
};

// A sticker: a still picture, or an animated or video sticker played over its first frame.
class BubbleStickerPart : public BubblePicturePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    // Neither animated nor video: a still picture.
    Q_PROPERTY(bool isAnimated READ isAnimated CONSTANT)
    Q_PROPERTY(bool isVideo READ isVideo CONSTANT)
    Q_PROPERTY(QString stickerFileId READ stickerFileId NOTIFY stickerFileIdChanged)

public:
    using BubblePicturePart::BubblePicturePart;
    bool isAnimated() const { return d().m_kind == BubbleMetrics::ContentKind::AnimatedSticker; }
    bool isVideo() const { return d().m_kind == BubbleMetrics::ContentKind::VideoSticker; }
    QString stickerFileId() const;
    Q_INVOKABLE QSizeF stickerSize() const;

signals:
    void stickerFileIdChanged();
};

// A dice roll: its emoji and the value once known.
class BubbleDicePart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(QString emoji READ emoji NOTIFY emojiChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY valueTextChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    QString emoji() const { return msg().diceEmoji.value_or(msg().text); }
    QString valueText() const { return msg().diceValue ? QString::number(*msg().diceValue) : QString(); }

signals:
    void emojiChanged();
    void valueTextChanged();
};

// A document: name, size and kind glyph; the caption is the bubble's text runs.
class BubbleFilePart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString fileSizeText READ fileSizeText NOTIFY fileSizeTextChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension NOTIFY fileExtensionChanged)
    Q_PROPERTY(bool hasCaption READ hasCaption NOTIFY hasCaptionChanged)
    // Own side while the file is being sent: the upload glyph replaces the file glyph.
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    // The TDLib file (0 without one), its size in bytes, downloaded at parse.
    Q_PROPERTY(qint64 fileId READ fileId NOTIFY fileIdChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY hasDocumentChanged)
    Q_PROPERTY(qint64 fileSize READ fileSize NOTIFY fileSizeChanged)
    Q_PROPERTY(bool downloaded READ downloaded NOTIFY downloadedChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    QString fileName() const { return msg().document ? msg().document->fileName : QString(); }
    QString fileSizeText() const;
    QString fileExtension() const;
    bool hasCaption() const { return d().m_fileCaption; }
    bool uploading() const { return d().m_ownSide && msg().isSending; }
    qint64 fileId() const;
    bool hasDocument() const { return msg().document.has_value(); }
    qint64 fileSize() const { return msg().document ? msg().document->size : 0; }
    bool downloaded() const { return msg().document && msg().document->isDownloaded; }

signals:
    void fileNameChanged();
    void fileSizeTextChanged();
    void fileExtensionChanged();
    void hasCaptionChanged();
    void uploadingChanged();
    void fileIdChanged();
    void hasDocumentChanged();
    void fileSizeChanged();
    void downloadedChanged();
};

// A voice note or a music track; files are 0 when absent.
class BubbleAudioPart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(qint64 fileId READ fileId NOTIFY fileIdChanged)
    // Seconds.
    Q_PROPERTY(int duration READ duration NOTIFY durationChanged)
    // A voice note's waveform as TDLib packs it.
    Q_PROPERTY(QByteArray waveform READ waveform NOTIFY waveformChanged)
    // A track's title, performer and cover.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString performer READ performer NOTIFY performerChanged)
    Q_PROPERTY(qint64 coverFileId READ coverFileId NOTIFY coverFileIdChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    qint64 fileId() const;
    int duration() const;
    QByteArray waveform() const { return msg().voice ? msg().voice->waveform : QByteArray(); }
    QString title() const { return msg().music ? msg().music->title : QString(); }
    QString performer() const { return msg().music ? msg().music->performer.value_or(QString()) : QString(); }
    qint64 coverFileId() const;
    // Plays the track through the app's music player (a pause or resume when it is loaded).
    Q_INVOKABLE void playMusic();

signals:
    void fileIdChanged();
    void durationChanged();
    void waveformChanged();
    void titleChanged();
    void performerChanged();
    void coverFileIdChanged();
};

// A location or venue.
class BubbleLocationPart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(double latitude READ latitude NOTIFY latitudeChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY longitudeChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    QString title() const;
    QString address() const { return msg().location ? msg().location->address.value_or(QString()) : QString(); }
    double latitude() const { return msg().location ? msg().location->latitude : 0; }
    double longitude() const { return msg().location ? msg().location->longitude : 0; }

signals:
    void titleChanged();
    void addressChanged();
    void latitudeChanged();
    void longitudeChanged();
};

// A checklist: title, done/total counter and its tasks.
class BubbleChecklistPart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString counter READ counter NOTIFY counterChanged)
    // BubbleChecklistTaskItem list.
    Q_PROPERTY(QVariantList tasks READ tasks NOTIFY tasksChanged)
    Q_PROPERTY(bool canMarkTasks READ canMarkTasks NOTIFY canMarkTasksChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    QString title() const;
    QString counter() const;
    QVariantList tasks() const;
    bool canMarkTasks() const { return msg().checklist && msg().checklist->canMarkTasksAsDone; }

signals:
    void titleChanged();
    void counterChanged();
    void tasksChanged();
    void canMarkTasksChanged();
};

// A call record: phone or camera and the outcome or duration.
class BubbleCallPart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // A missed or declined call, drawn in the alarm colour.
    Q_PROPERTY(bool alarm READ alarm NOTIFY alarmChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY isVideoChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    QString text() const;
    bool alarm() const;
    bool isVideo() const { return msg().callIsVideo; }

signals:
    void textChanged();
    void alarmChanged();
    void isVideoChanged();
};

// A service message: one centred line.
class BubbleServicePart : public BubbleContentPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using BubbleContentPart::BubbleContentPart;
    QString text() const { return msg().isService ? msg().text : QString(); }

signals:
    void textChanged();
};

// One message of a file group, as its row: a document row or a song row, whichever kind the
// bubble alone would have (a file with a thumbnail shows as a photo on its own).
class BubbleFileRowPart : public BubbleFilePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's content")
    // A song's title, file and cover: the message's picture, else the track's own cover.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(qint64 audioFileId READ audioFileId NOTIFY audioFileIdChanged)
    Q_PROPERTY(qint64 coverFileId READ coverFileId NOTIFY coverFileIdChanged)

public:
    using BubbleFilePart::BubbleFilePart;
    // A message that a file group can hold (a document or a song) has one.
    static bool isFileRow(const ChatMessage &message) { return message.isAlbumFileMedia(); }
    QString title() const { return msg().music ? msg().music->title : QString(); }
    qint64 audioFileId() const;
    qint64 coverFileId() const;
    // A song plays in the app's one music player.
    Q_INVOKABLE void playSong();

signals:
    void titleChanged();
    void audioFileIdChanged();
    void coverFileIdChanged();
};

// The part for a content kind, reading data, owned by parent.
BubbleContentPart *makeBubbleContentPart(BubbleMetrics::ContentKind kind, const MessageBubbleData &data,
                                         QObject *parent);
