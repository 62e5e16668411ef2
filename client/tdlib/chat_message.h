#pragma once

#include "message_attachments.h"
#include "message_button.h"
#include "message_reaction.h"
#include "message_text_entity.h"
#include "rich_blocks.h"
#include "td_file_ref.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Role tag of a message's sender in a group.
enum class MemberRole { owner, admin, member };

// The named constructor values of a ChatMessage, in declaration order; designated
// initialisers pick the ones that differ from the defaults.
struct ChatMessageFields {
    // Sender's display name; set by the conversation model.
    std::optional<QString> senderName;
    bool isService = false;
    bool isCall = false;
    bool callIsVideo = false;
    // "@type" of the call's discard reason.
    std::optional<QString> callDiscardReason;
    qint64 callDuration = 0;
    // "@type" of the content.
    std::optional<QString> contentType;
    // User id of a user sender, chat id of a chat sender.
    std::optional<qint64> senderId;
    std::optional<TdFileRef> senderPhoto;
    // The picture to show: photo, thumbnail of a video, animation or document, static sticker.
    std::optional<TdFileRef> image;
    std::optional<qint64> imageWidth;
    std::optional<qint64> imageHeight;
    std::optional<MessageDocument> document;
    std::optional<MessageChecklist> checklist;
    std::optional<MessageMusic> music;
    std::optional<MemberRole> senderRole;
    // Sender tag or author signature.
    std::optional<QString> senderTitle;
    bool senderIsPremium = false;
    // -1 = none.
    qint64 senderAccentColorId = -1;
    // 0 = none.
    qint64 senderEmojiStatusId = 0;
    // 0 = not in an album.
    qint64 mediaAlbumId = 0;
    // TGS sticker file.
    std::optional<TdFileRef> animatedSticker;
    // WEBM sticker file.
    std::optional<TdFileRef> videoSticker;
    std::optional<TdFileRef> video;
    std::optional<qint64> videoDuration;
    std::optional<QString> diceEmoji;
    std::optional<qint64> diceValue;
    std::optional<qint64> stickerFileId;
    std::optional<qint64> stickerSetId;
    bool isAnimatedEmoji = false;
    std::optional<MessageLocation> location;
    std::optional<MessageVoice> voice;
    std::optional<qint64> replyToMessageId;
    std::optional<qint64> replyToDate;
    // Users that a service message names.
    QList<qint64> serviceUserIds;
    QList<CustomEmojiEntity> customEmoji;
    QList<MessageTextEntity> textEntities;
    std::optional<MessageLinkPreview> linkPreview;
    std::optional<QString> translationText;
    QList<MessageTextEntity> translationEntities;
    std::optional<QString> translationLanguageCode;
    bool isTranslating = false;
    // Inline keyboard rows.
    MessageButtonRows buttonRows;
    std::optional<ReplyKeyboardMarkup> replyKeyboard;
    bool removesReplyKeyboard = false;
    // Tables and formulas of a rich message, and pipe tables taken out of the text.
    QList<RichMessageBlock> richBlocks;
    bool isEdited = false;
    bool canBeEdited = false;
    bool isSending = false;
    bool isFailed = false;
    bool hasCommentThread = false;
    qint64 commentCount = 0;
    std::optional<qint64> lastCommentMessageId;
    qint64 viewCount = 0;
};

// One message as every screen sees it. Shared by reference (ChatMessagePtr) and changed
// in place by its owners.
class ChatMessage : public ChatMessageFields {
public:
    ChatMessage(qint64 chatId, qint64 date, qint64 id, bool isOutgoing, QString text,
                ChatMessageFields fields = {});

    qint64 id;
    bool isOutgoing;
    // Display text: text or caption, a placeholder or the service text.
    QString text;
    // Unix seconds; 0 when absent.
    qint64 date;
    qint64 chatId;

    // Set only by assignment.
    std::optional<QString> replyToSenderName;
    // Empty once resolution failed.
    std::optional<QString> replyToText;
    // 0..1 while the message is being sent.
    std::optional<double> uploadProgress;
    QList<MessageReaction> reactions;
    std::optional<QString> forwardSenderName;
    std::optional<qint64> forwardFromUserId;
    std::optional<qint64> forwardFromChatId;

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
