/*
 * Serves the rows of a forum's post feed to QML and keeps the rich text objects these rows point
 * to. A row holds its rich text as a plain pointer, so richTextFor makes or reuses one object per
 * message id and keepRichTexts releases those whose id is gone. The set given to keepRichTexts
 * must therefore hold the id of each row still listed.
 */
#include "topic_post_list_model.h"

#include "chat/bubbles/telegram_rich_text_model.h"

#include <QQmlEngine>

TopicPostListModel::TopicPostListModel(QObject *parent) : KeyedListModel(parent) {}

const QList<TopicPostListModel::Field> &TopicPostListModel::fields() const
{
    using R = TopicPostRow;
    // Built on the first call and shared by all instances; the getters capture nothing and read
    // just the row they are given.
    static const QList<Field> list{
        {MessageIdRole, "messageId", [](const R &r) { return QVariant(r.messageId); }},
        {TopicIdRole, "topicId", [](const R &r) { return QVariant(r.topicId); }},
        {TopicNameRole, "topicName", [](const R &r) { return QVariant(r.topicName); }},
        {AuthorRole, "author", [](const R &r) { return QVariant(r.author); }},
        {AvatarFileIdRole, "avatarFileId", [](const R &r) { return QVariant(r.avatarFileId); }},
        {DateLabelRole, "dateLabel", [](const R &r) { return QVariant(r.dateLabel); }},
        {TextRole, "text", [](const R &r) { return QVariant(r.text); }},
        {RichTextRole, "richText", [](const R &r) { return QVariant::fromValue(r.richText); }},
        {HasImageRole, "hasImage", [](const R &r) { return QVariant(r.hasImage); }},
        {ImageFileIdRole, "imageFileId", [](const R &r) { return QVariant(r.imageFileId); }},
        {ImageThumbnailIdRole, "imageThumbnailId", [](const R &r) { return QVariant(r.imageThumbnailId); }},
        {ImageMiniThumbRole, "imageMiniThumb", [](const R &r) { return QVariant(r.imageMiniThumb); }},
        {ImageRatioRole, "imageRatio", [](const R &r) { return QVariant(r.imageRatio); }},
        {HasDocumentRole, "hasDocument", [](const R &r) { return QVariant(r.hasDocument); }},
        {FileNameRole, "fileName", [](const R &r) { return QVariant(r.fileName); }},
        {FileSizeRole, "fileSize", [](const R &r) { return QVariant(r.fileSize); }},
        {DocumentFileIdRole, "documentFileId", [](const R &r) { return QVariant(r.documentFileId); }},
        {DocumentDownloadedRole, "documentDownloaded", [](const R &r) { return QVariant(r.documentDownloaded); }},
        {FileCaptionRole, "fileCaption", [](const R &r) { return QVariant(r.fileCaption); }},
        {ButtonsRole, "buttons", [](const R &r) { return QVariant(r.buttons); }},
        {LikeCountRole, "likeCount", [](const R &r) { return QVariant(r.likeCount); }},
        {CommentCountRole, "commentCount", [](const R &r) { return QVariant(r.commentCount); }},
        {ReactionChipsRole, "reactionChips", [](const R &r) { return QVariant(r.reactionChips); }},
        {HasContentRole, "hasContent", [](const R &r) { return QVariant(r.hasContent); }},
    };
    return list;
}

// Returns the same object for as long as the entry lives, so a rebuilt row keeps its pointer, and
// an unchanged text costs no new setContent.
QObject *TopicPostListModel::richTextFor(const ChatMessage &message, const QString &text)
{
    RichText &entry = m_richTexts[message.id];
    // Null for a new entry and also after the object was destroyed elsewhere, since QPointer
    // clears itself. A new model is filled without comparing texts: the empty text of a fresh
    // entry would equal an empty body.
    if (!entry.model) {
        entry.model = new TelegramRichTextModel(this);
        // Tells the engine not to collect the object; it ends in keepRichTexts or with this model,
        // its parent.
        QQmlEngine::setObjectOwnership(entry.model, QQmlEngine::CppOwnership);
        entry.text.clear();
        entry.model->setContent(text, message.textEntities);
        entry.text = text;
    } else if (entry.text != text) {
        entry.model->setContent(text, message.textEntities);
        entry.text = text;
    }
    return entry.model;
}

void TopicPostListModel::keepRichTexts(const QSet<qint64> &messageIds)
{
    for (auto it = m_richTexts.begin(); it != m_richTexts.end();) {
        if (messageIds.contains(it.key())) {
            ++it;
            continue;
        }
        // deleteLater keeps the object alive until the event loop runs again, so a delegate still
        // bound to it during the current update does not read freed memory.
        if (it->model)
            it->model->deleteLater();
        it = m_richTexts.erase(it);
    }
}
