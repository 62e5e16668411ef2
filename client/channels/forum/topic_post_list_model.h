#pragma once

#include "components/keyed_list_model.h"
#include "forum_topics.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TelegramRichTextModel;

// One row of a forum's post feed, as its delegate shows it.
struct TopicPostRow {
    qint64 messageId = 0;
    qint64 topicId = 0;
    QString topicName;
    QString author;
    qint64 avatarFileId = 0;
    QString dateLabel;
    // The body text outside a file card; empty when there is none.
    QString text;
    QObject *richText = nullptr;
    qint64 imageFileId = 0;
    qint64 imageThumbnailId = 0;
    QByteArray imageMiniThumb;
    bool hasImage = false;
    double imageRatio = 0.62;
    bool hasDocument = false;
    QString fileName;
    qint64 fileSize = 0;
    qint64 documentFileId = 0;
    bool documentDownloaded = false;
    QString fileCaption;
    // Rows of buttons: [[{text, row, column}]].
    QVariantList buttons;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    // Chips of the other reactions: "😂 1".
    QStringList reactionChips;
    bool hasContent = false;
};

// The merged root posts of a forum, newest first, keyed by message id.
class TopicPostListModel : public KeyedListModel<TopicPostRow, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TopicChatViewModel")
public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        TopicIdRole,
        TopicNameRole,
        AuthorRole,
        AvatarFileIdRole,
        DateLabelRole,
        TextRole,
        RichTextRole,
        HasImageRole,
        ImageFileIdRole,
        ImageThumbnailIdRole,
        ImageMiniThumbRole,
        ImageRatioRole,
        HasDocumentRole,
        FileNameRole,
        FileSizeRole,
        DocumentFileIdRole,
        DocumentDownloadedRole,
        FileCaptionRole,
        ButtonsRole,
        LikeCountRole,
        CommentCountRole,
        ReactionChipsRole,
        HasContentRole,
    };
    Q_ENUM(Role)

    explicit TopicPostListModel(QObject *parent = nullptr);

    // The rich text of a message's body, kept while the message is listed.
    QObject *richTextFor(const ChatMessage &message, const QString &text);
    // Drops the rich texts of messages no longer listed.
    void keepRichTexts(const QSet<qint64> &messageIds);

protected:
    const QList<Field> &fields() const override;
    qint64 keyOf(const TopicPostRow &row) const override { return row.messageId; }

private:
    struct RichText {
        QPointer<TelegramRichTextModel> model;
        QString text;
    };
    QHash<qint64, RichText> m_richTexts;
};
