/*
 * Checks the message record on its own, without parsing any JSON: its defaults, the answers it
 * derives from content type, text and optional parts, and how it copies. Most cases build an
 * incoming message through messageOf() and vary one input, so a failure points at a single rule.
 * Outgoing messages are built directly, because the helper fixes that flag to false.
 */
#include "tdlib/chat_message.h"

#include <gtest/gtest.h>

namespace {

// Builds an incoming message with chat 1, date 2 and id 3. The contentType argument overwrites one
// given in fields, so set it through the argument.
ChatMessage messageOf(const QString &contentType, const QString &text, ChatMessageFields fields = {})
{
    fields.contentType = contentType;
    return ChatMessage(1, 2, 3, false, text, std::move(fields));
}

} // namespace

TEST(ChatMessageTest, FivePositionalValuesLeaveEverythingElseAtDefaults)
{
    const ChatMessage m(-100, 1718000000, 42, true, QStringLiteral("hi"));
    EXPECT_EQ(m.chatId, -100);
    EXPECT_EQ(m.date, 1718000000);
    EXPECT_EQ(m.id, 42);
    EXPECT_TRUE(m.isOutgoing);
    EXPECT_EQ(m.text, QStringLiteral("hi"));
    // The default here is -1, not 0 as for the other numbers below.
    EXPECT_EQ(m.senderAccentColorId, -1);
    EXPECT_EQ(m.senderEmojiStatusId, 0);
    EXPECT_EQ(m.callDuration, 0);
    EXPECT_EQ(m.commentCount, 0);
    EXPECT_EQ(m.viewCount, 0);
    EXPECT_EQ(m.mediaAlbumId, 0);
    // One joined check per kind of default: a new flag, list or optional field has to be added to
    // its expression by hand, or its default goes untested.
    EXPECT_FALSE(m.isService || m.isCall || m.callIsVideo || m.senderIsPremium || m.isAnimatedEmoji || m.isTranslating
                 || m.removesReplyKeyboard || m.isEdited || m.canBeEdited || m.isSending || m.isFailed
                 || m.hasCommentThread);
    EXPECT_TRUE(m.serviceUserIds.isEmpty() && m.customEmoji.isEmpty() && m.textEntities.isEmpty()
                && m.translationEntities.isEmpty() && m.buttonRows.isEmpty() && m.richBlocks.isEmpty()
                && m.reactions.isEmpty());
    EXPECT_FALSE(m.senderName || m.callDiscardReason || m.contentType || m.senderId || m.senderPhoto || m.image
                 || m.imageWidth || m.imageHeight || m.document || m.checklist || m.music || m.senderRole
                 || m.senderTitle || m.animatedSticker || m.videoSticker || m.video || m.videoDuration || m.diceEmoji
                 || m.diceValue || m.stickerFileId || m.stickerSetId || m.location || m.voice || m.replyToMessageId
                 || m.replyToDate || m.replyToSenderName || m.replyToText || m.linkPreview || m.translationText
                 || m.translationLanguageCode || m.replyKeyboard || m.uploadProgress || m.lastCommentMessageId
                 || m.forwardSenderName || m.forwardFromUserId || m.forwardFromChatId);
}

TEST(ChatMessageTest, EditableComposerText)
{
    struct Case {
        const char *name;
        QString contentType;
        QString text;
        QString expected;
    };
    // For photos and voice notes a bracketed placeholder stands for "no caption" and must not
    // reach the composer, even with blanks around it. An opening bracket alone is a real caption.
    // Plain text keeps its brackets, since the user typed them, and a sticker's text comes back
    // unchanged. QString equality treats null and empty alike, so an expected QString() accepts
    // either.
    const Case cases[] = {
        {"photo placeholder", QStringLiteral("messagePhoto"), QStringLiteral("[Image]"), QString()},
        {"photo blank caption", QStringLiteral("messagePhoto"), QStringLiteral("   "), QString()},
        {"photo placeholder with blanks", QStringLiteral("messagePhoto"), QStringLiteral(" [Image] "), QString()},
        {"photo caption opening only", QStringLiteral("messagePhoto"), QStringLiteral("[abc"), QStringLiteral("[abc")},
        {"photo caption", QStringLiteral("messagePhoto"), QStringLiteral("Sunset"), QStringLiteral("Sunset")},
        {"voice placeholder", QStringLiteral("messageVoiceNote"), QStringLiteral("[Voice]"), QString()},
        {"text in brackets", QStringLiteral("messageText"), QStringLiteral("[x]"), QStringLiteral("[x]")},
        {"sticker", QStringLiteral("messageSticker"), QStringLiteral("[Sticker]"), QStringLiteral("[Sticker]")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageOf(c.contentType, c.text).editableComposerText(), c.expected) << c.name;
}

TEST(ChatMessageTest, DerivedContentTests)
{
    // The content type alone does not make a dice: the emoji must be set and also not empty.
    EXPECT_FALSE(messageOf(QStringLiteral("messageDice"), QStringLiteral("[Dice]")).isDice());
    EXPECT_FALSE(messageOf(QStringLiteral("messageDice"), QString(), {.diceEmoji = QString()}).isDice());
    EXPECT_TRUE(messageOf(QStringLiteral("messageDice"), QString(), {.diceEmoji = QStringLiteral("🎲")}).isDice());
    EXPECT_TRUE(messageOf(QStringLiteral("messagePhoto"), QString()).isPhoto());
    EXPECT_TRUE(messageOf(QStringLiteral("messageText"), QString()).isPlainText());

    // A photo only counts as album media once it has a picture.
    EXPECT_FALSE(messageOf(QStringLiteral("messagePhoto"), QString()).isAlbumVisualMedia());
    EXPECT_TRUE(messageOf(QStringLiteral("messageVideo"), QString(), {.image = TdFileRef{7}}).isAlbumMedia());
    EXPECT_TRUE(messageOf(QStringLiteral("messageAudio"), QString()).isAlbumFileMedia());
    // An attached document is enough here, even when the content type says plain text.
    EXPECT_TRUE(
        messageOf(QStringLiteral("messageText"), QString(), {.document = MessageDocument{}}).isAlbumFileMedia());
    // A picture alone is not enough; the content type must also be one that albums take.
    EXPECT_FALSE(messageOf(QStringLiteral("messageSticker"), QString(), {.image = TdFileRef{7}}).isAlbumMedia());

    EXPECT_TRUE(messageOf(QStringLiteral("messageAnimation"), QString()).supportsCaptionEdit());
    EXPECT_FALSE(messageOf(QStringLiteral("messageSticker"), QString()).supportsCaptionEdit());
}

TEST(ChatMessageTest, CanEditInComposer)
{
    // An incoming message can be edited when canBeEdited is set, so the direction alone does not
    // rule it out.
    ChatMessage incomingText = messageOf(QStringLiteral("messageText"), QStringLiteral("hi"), {.canBeEdited = true});
    EXPECT_TRUE(incomingText.canEditInComposer());
    ChatMessage outgoingSticker(1, 2, 3, true, QStringLiteral("[Sticker]"),
                                {.contentType = QStringLiteral("messageSticker")});
    EXPECT_FALSE(outgoingSticker.canEditInComposer());
    // canBeEdited stays at its default of false here, so being outgoing is enough for a photo. The
    // sticker above is outgoing too and still refused, as its kind has no editable text.
    ChatMessage outgoingPhoto(1, 2, 3, true, QStringLiteral("x"), {.contentType = QStringLiteral("messagePhoto")});
    EXPECT_TRUE(outgoingPhoto.canEditInComposer());
    EXPECT_FALSE(messageOf(QStringLiteral("messageText"), QStringLiteral("hi")).canEditInComposer());
}

TEST(ChatMessageTest, ContentRecordValues)
{
    MessageChecklist list;
    // The third value of each task marks it done, so tasks 1 and 3 give the count of 2.
    list.tasks = {{1, QStringLiteral("a"), true}, {2, QStringLiteral("b"), false}, {3, QStringLiteral("c"), true}};
    EXPECT_EQ(list.completedCount(), 2);

    MessageLinkPreview preview;
    EXPECT_FALSE(preview.hasText());
    preview.url = QStringLiteral("https://example.org");
    // A bare url does not count as text to show; displayUrl does.
    EXPECT_FALSE(preview.hasText());
    preview.displayUrl = QStringLiteral("example.org");
    EXPECT_TRUE(preview.hasText());
}

// Rare parts live out of line; a copied record owns its own copy of them.
TEST(ChatMessageTest, CopiesOwnTheirOutOfLineParts)
{
    ChatMessage original(1, 2, 3, false, QStringLiteral("see"),
                         {.image = TdFileRef{7, std::nullopt, nullptr},
                          .linkPreview = MessageLinkPreview{.url = QStringLiteral("https://example.org")}});
    ChatMessage copy = original;
    // Each of these three changes touches the copy in a different way: writing through a part,
    // dropping a part and adding one. If the two records shared storage, the checks on the
    // original below would fail.
    copy.linkPreview->url = QStringLiteral("https://example.com");
    copy.image.reset();
    copy.replyToText = QString();
    EXPECT_EQ(original.linkPreview->url, QStringLiteral("https://example.org"));
    // This has to stop the test on failure, because the next line reads through the part.
    ASSERT_TRUE(original.image);
    EXPECT_EQ(original.image->id, 7);
    EXPECT_FALSE(original.replyToText);
    // Set to an empty text is not the same as unset.
    ASSERT_TRUE(copy.replyToText);
    EXPECT_TRUE(copy.replyToText->isEmpty());

    // Assigning an empty std::optional clears the field, and assigning a filled one sets it, so
    // parser results can be stored without unwrapping them first.
    const std::optional<qint64> none;
    copy.imageWidth = none;
    EXPECT_FALSE(copy.imageWidth);
    copy.imageWidth = std::optional<qint64>(640);
    EXPECT_EQ(copy.imageWidth.value_or(0), 640);
    EXPECT_TRUE(copy.imageWidth == std::optional<qint64>(640));
    EXPECT_FALSE(copy.imageWidth == original.imageWidth);
    // Reading an unset part through value() throws the same exception as std::optional does.
    EXPECT_THROW(original.document.value(), std::bad_optional_access);
    const std::optional<TdFileRef> asOptional = original.image;
    EXPECT_EQ(asOptional->id, 7);
}
