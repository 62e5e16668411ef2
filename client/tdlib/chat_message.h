#pragma once

#include "message_attachments.h"
#include "message_button.h"
#include "message_reaction.h"
#include "message_text_entity.h"
#include "out_of_line.h"
#include "rich_blocks.h"
#include "td_file_ref.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Role tag of a message's sender in a group.
enum class MemberRole { owner, admin, member };

// The named constructor values of a ChatMessage, in declaration order; designated
// initialisers pick the ones that differ from the defaults. Parts that most messages lack
// are kept out of line (OutOfLine), so a plain text message stays small.
struct ChatMessageFields {
    // Sender's display name; set by the conversation model.
    std::optional<QString> senderName;
    bool isService = false;
    bool isCall = false;
    bool callIsVideo = false;
    // "@type" of the call's discard reason.
    OutOfLine<QString> callDiscardReason;
    qint64 callDuration = 0;
    // "@type" of the content.
    std::optional<QString> contentType;
    // User id of a user sender, chat id of a chat sender.
    std::optional<qint64> senderId;
    OutOfLine<TdFileRef> senderPhoto;
    // The picture to show: photo, thumbnail of a video, animation or document, static sticker.
    OutOfLine<TdFileRef> image;
    OutOfLine<qint64> imageWidth;
    OutOfLine<qint64> imageHeight;
    OutOfLine<MessageDocument> document;
    OutOfLine<MessageChecklist> checklist;
    OutOfLine<MessageMusic> music;
    std::optional<MemberRole> senderRole;
    // Sender tag or author signature.
    OutOfLine<QString> senderTitle;
    bool senderIsPremium = false;
    // -1 = none.
    qint64 senderAccentColorId = -1;
    // 0 = none.
    qint64 senderEmojiStatusId = 0;
    // 0 = not in an album.
    qint64 mediaAlbumId = 0;
    // TGS sticker file.
    OutOfLine<TdFileRef> animatedSticker;
    // WEBM sticker file.
    OutOfLine<TdFileRef> videoSticker;
    OutOfLine<TdFileRef> video;
    OutOfLine<qint64> videoDuration;
    OutOfLine<QString> diceEmoji;
    OutOfLine<qint64> diceValue;
    OutOfLine<qint64> stickerFileId;
    OutOfLine<qint64> stickerSetId;
    bool isAnimatedEmoji = false;
    OutOfLine<MessageLocation> location;
    OutOfLine<MessageVoice> voice;
    OutOfLine<qint64> replyToMessageId;
    OutOfLine<qint64> replyToDate;
    // Users that a service message names.
    QList<qint64> serviceUserIds;
    QList<CustomEmojiEntity> customEmoji;
    QList<MessageTextEntity> textEntities;
    OutOfLine<MessageLinkPreview> linkPreview;
    OutOfLine<QString> translationText;
    QList<MessageTextEntity> translationEntities;
    OutOfLine<QString> translationLanguageCode;
    bool isTranslating = false;
    // Inline keyboard rows.
    MessageButtonRows buttonRows;
    OutOfLine<ReplyKeyboardMarkup> replyKeyboard;
    bool removesReplyKeyboard = false;
    // Tables and formulas of a rich message, and pipe tables taken out of the text.
    QList<RichMessageBlock> richBlocks;
    bool isEdited = false;
    bool canBeEdited = false;
    bool isSending = false;
    bool isFailed = false;
    bool hasCommentThread = false;
    qint64 commentCount = 0;
    OutOfLine<qint64> lastCommentMessageId;
    qint64 viewCount = 0;
};

// One message as every screen sees it. Shared by reference (ChatMessagePtr) and changed
// in place by its owners.
class ChatMessage : public ChatMessageFields {
public:
    ChatMessage(qint64 chatId, qint64 date, qint64 id, bool isOutgoing, QString text, ChatMessageFields fields = {});

    qint64 id;
    bool isOutgoing;
    // Display text: text or caption, a placeholder or the service text.
    QString text;
    // Unix seconds; 0 when absent.
    qint64 date;
    qint64 chatId;

    // Set only by assignment.
    OutOfLine<QString> replyToSenderName;
    // Empty once resolution failed.
    OutOfLine<QString> replyToText;
    // 0..1 while the message is being sent.
    OutOfLine<double> uploadProgress;
    QList<MessageReaction> reactions;
    OutOfLine<QString> forwardSenderName;
    OutOfLine<qint64> forwardFromUserId;
    OutOfLine<qint64> forwardFromChatId;

    bool isPhoto() const;
    bool isPlainText() const;
    bool isDice() const;
    bool isAlbumVisualMedia() const;
    bool isAlbumFileMedia() const;
    bool isAlbumMedia() const;
    bool supportsCaptionEdit() const;
    bool canEditInComposer() const;
    // The text to put into the composer when editing.
    QString editableComposerText() const;
};

using ChatMessagePtr = std::shared_ptr<ChatMessage>;
