/*
 * Declares one class of static functions that turn TDLib's JSON objects into the app's message,
 * attachment, chat and user records. It keeps no state, so no call depends on an earlier one. Many
 * readers take an optional object, so a caller can hand on the result of a field lookup unchecked,
 * and absence comes back as an empty optional or an empty record. The private append functions
 * differ in style: they work on a builder or list passed by reference and carry a nesting depth
 * along.
 */
#pragma once

#include "chat_message.h"
#include "chat_summary.h"
#include "message_attachments.h"
#include "message_button.h"
#include "message_reaction.h"
#include "message_text_entity.h"
#include "rich_blocks.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

// A forward declaration is enough, since the builder appears here only as a reference parameter
// and as a friend.
class RichTextBuilder;

// Parsers from TDLib objects to the app's records. Stateless; never throws on missing or
// mistyped fields.
class TDParse {
public:
    // Deleted because the class is only a scope for static functions and has nothing to construct.
    TDParse() = delete;

    // Messages.
    static ChatMessagePtr message(const QJsonObject &message);
    static QString messageText(const QJsonObject &content);
    static QString serviceText(const std::optional<QJsonObject> &content);
    static bool isServiceContent(const std::optional<QString> &type);
    static QString formatDuration(qint64 seconds);
    static QList<qint64> serviceUserIds(const std::optional<QJsonObject> &content, std::optional<qint64> senderId);
    static std::optional<QString> _cleanString(const std::optional<QString> &text);
    static QString _nestedFormattedText(const QJsonValue &value, int depth = 0);

    // Attachments.
    static std::optional<TdFileRef> fileRef(const std::optional<QJsonObject> &file,
                                            std::optional<QByteArray> miniThumb = std::nullopt,
                                            std::optional<TdFileRef> thumbnail = std::nullopt);
    // Strict base64: one invalid character gives nothing rather than damaged bytes.
    static std::optional<QByteArray> decodeMiniThumb(const std::optional<QJsonObject> &minithumbnail);
    // Reads the content by its "@type". Voice notes, locations and checklists give an empty record
    // here and have their own readers below.
    static MediaAttachment mediaAttachment(const std::optional<QJsonObject> &content);
    static MediaAttachment photoAttachment(const std::optional<QJsonObject> &photo);
    // enclosing supplies the width, height and duration that the video lacks. Without a video the
    // result holds only those three and no file.
    static MediaAttachment videoAttachment(const std::optional<QJsonObject> &video, const QJsonObject &enclosing);
    static MediaAttachment animationAttachment(const std::optional<QJsonObject> &animation,
                                               const QJsonObject &enclosing);
    // The largest by width times height. The first of equals wins, and an empty list gives an
    // empty object.
    static QJsonObject bestPhotoSize(const QList<QJsonObject> &sizes);
    // best is passed in so that its file can be left out; nothing comes back when no other size
    // has a file id.
    static std::optional<QJsonObject> photoThumbnailSize(const QList<QJsonObject> &sizes, const QJsonObject &best);
    static std::optional<MessageVoice> voiceAttachment(const std::optional<QJsonObject> &content);
    static std::optional<MessageLocation> locationAttachment(const std::optional<QJsonObject> &content);
    static std::optional<MessageChecklist> checklistAttachment(const std::optional<QJsonObject> &content);
    // Gives nothing when the preview has no text, image or video to show.
    static std::optional<MessageLinkPreview> linkPreview(const std::optional<QJsonObject> &preview);
    // Takes the preview's "type" object, not the preview itself.
    static MediaAttachment linkPreviewMedia(const std::optional<QJsonObject> &type);
    // Expects the extension in upper case and without its dot: "PNG" matches, "png" and ".PNG" do
    // not.
    static bool _documentExtHasImagePreview(const QString &extension);

    // Entities, keyboards, reactions.
    static QList<MessageTextEntity> textEntities(const std::optional<QJsonObject> &formattedText);
    static std::optional<QJsonObject> formattedTextForContent(const QJsonObject &content);
    static QList<MessageTextEntity> messageTextEntities(const std::optional<QJsonObject> &content);
    static QList<CustomEmojiEntity> customEmojiEntitiesFrom(const QList<MessageTextEntity> &entities);
    static QList<CustomEmojiEntity> customEmojiEntitiesForContent(const QJsonObject &content);
    static MessageButtonRows messageButtonRows(const std::optional<QJsonObject> &replyMarkup);
    static std::optional<ReplyKeyboardMarkup> replyKeyboardMarkup(const std::optional<QJsonObject> &replyMarkup);
    static bool isReplyKeyboardRemove(const std::optional<QJsonObject> &replyMarkup);
    static QList<MessageReaction> reactionsFrom(const QJsonObject &message);
    // Works on the given message in place instead of returning a record.
    static void applyInteractionInfo(ChatMessage &message, const std::optional<QJsonObject> &info);

    // Rich messages.
    static QList<RichMessageBlock> richMessageBlocks(const std::optional<QJsonObject> &content);
    static std::optional<ParsedMarkdownText> _richMessageText(const std::optional<QJsonObject> &richMessage);
    static ParsedMarkdownText _richText(const QJsonValue &richText);
    static QString richTextText(const QJsonValue &richText);
    static bool _isRichTextType(const QString &type);
    static QString _normalizedRichTextType(const QString &type);

    // Inline markdown and pipe tables.
    static bool _containsPublicMention(const QString &text);
    static std::optional<ParsedMarkdownText> _markdownText(const QString &text);
    static MarkdownTableExtraction _extractMarkdownTables(const QString &text,
                                                          const QList<MessageTextEntity> &entities);
    static QStringList _splitMarkdownTableRow(const QString &line);

    // Chats and users.
    static ChatSummaryPtr chat(const QJsonObject &chat);
    static ChatKind chatKind(const QJsonObject &chat);
    static std::optional<TdFileRef> smallPhoto(const std::optional<QJsonObject> &photo);
    static QString draftText(const std::optional<QJsonObject> &draft);
    static QString userName(const QJsonObject &user);
    // The default for now is evaluated at each call; pass a time to make the result independent of
    // the clock.
    static QString userStatus(const QJsonObject &user, const QDateTime &now = QDateTime::currentDateTime());
    static bool isUserOnline(const QJsonObject &user);
    static QString formatPhone(const std::optional<QString> &phone);
    static QString _lastOnlineText(qint64 wasOnline, const QDateTime &now = QDateTime::currentDateTime());

private:
    // Gives the builder access to the private functions below, which themselves take it by
    // reference.
    friend class RichTextBuilder;
    // depth has no default here, unlike in _nestedFormattedText, so each caller must state its
    // level.
    static void _appendPageBlock(RichTextBuilder &b, const QJsonObject &block, int depth);
    static void _appendPageBlocks(RichTextBuilder &b, const QJsonValue &blocks, int depth);
    static void _appendCaption(RichTextBuilder &b, const QJsonValue &caption, int depth);
    static void _appendCredit(RichTextBuilder &b, const QJsonValue &credit, int depth);
    static void _appendPageBlockList(RichTextBuilder &b, const QJsonObject &block, int depth);
    static void _appendRelatedArticles(RichTextBuilder &b, const QJsonObject &block);
    static void _appendRichText(RichTextBuilder &b, const QJsonValue &value, int depth);
    static void _appendRichBlocks(QList<RichMessageBlock> &out, const QJsonObject &block, int depth);
    static QList<QList<RichMessageTableCell>> _richTableRows(const QJsonValue &value, int depth);
    static ParsedMarkdownText _richBlockCaption(const QJsonValue &caption, int depth);
    static MessageButtonRows _buttonRowsFromMarkup(const QJsonObject &markup, bool keyboard);
    static std::optional<MessageButton> _messageButton(const QJsonObject &button, bool keyboard);
};
