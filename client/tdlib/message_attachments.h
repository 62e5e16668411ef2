#pragma once

#include "message_text_entity.h"
#include "td_file_ref.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A document attachment; its thumbnail travels as the message's image.
struct MessageDocument {
    QString fileName;
    // Bytes; 0 when absent.
    qint64 size = 0;
    std::optional<TdFileRef> file;
    // The file was completely downloaded when the message was parsed.
    bool isDownloaded = false;
};

// An audio (music) attachment.
struct MessageMusic {
    QString title;
    std::optional<QString> performer;
    // Album cover thumbnail.
    std::optional<TdFileRef> cover;
    std::optional<TdFileRef> file;
    // Seconds.
    qint64 duration = 0;
};

// A voice note.
struct MessageVoice {
    std::optional<TdFileRef> file;
    qint64 duration = 0;
    // TDLib's waveform: 5-bit values packed from the lowest bit up; empty when unknown.
    QByteArray waveform = {};
};

// A location or, with title and address, a venue.
struct MessageLocation {
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> title;
    std::optional<QString> address;
};

struct MessageChecklistTask {
    qint64 id = 0;
    QString text;
    bool isCompleted = false;
};

// Checklist content.
struct MessageChecklist {
    QString title;
    QList<MessageChecklistTask> tasks;
    bool canMarkTasksAsDone = true;

    int completedCount() const
    {
        int n = 0;
        for (const auto &task : tasks)
            n += task.isCompleted ? 1 : 0;
        return n;
    }
};

// The link preview of a text message.
struct MessageLinkPreview {
    QString url;
    QString displayUrl;
    QString siteName;
    QString title;
    QString description;
    QList<MessageTextEntity> descriptionEntities;
    std::optional<TdFileRef> image;
    std::optional<qint64> imageWidth;
    std::optional<qint64> imageHeight;
    std::optional<TdFileRef> video;
    bool showLargeMedia = false;
    bool showMediaAboveDescription = false;
    bool showAboveText = false;
    // "@type" of the preview's type object; empty when absent.
    QString type;

    bool hasText() const
    {
        return !siteName.isEmpty() || !title.isEmpty() || !description.isEmpty() || !displayUrl.isEmpty();
    }
};

// Result of attachment parsing, copied into the message fields of the same names.
struct MediaAttachment {
    std::optional<TdFileRef> image;
    std::optional<qint64> imageWidth;
    std::optional<qint64> imageHeight;
    std::optional<MessageDocument> document;
    std::optional<MessageMusic> music;
    std::optional<TdFileRef> animatedSticker;
    std::optional<TdFileRef> videoSticker;
    std::optional<TdFileRef> video;
    std::optional<qint64> videoDuration;
    std::optional<qint64> stickerFileId;
    std::optional<qint64> stickerSetId;
    bool isAnimatedEmoji = false;
};
