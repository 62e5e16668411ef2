/*
 * Builds the one-line texts of the reply and edit banners from a message, without keeping any
 * state. The reply line puts a name before the preview, and the preview tests the kinds of content
 * in a fixed order, falling back to the message's text.
 */
#include "composer_banners.h"

#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "rich_text_format.h"

namespace ComposerBanners {

QString replyPreview(const ChatMessage &message)
{
    // The file test comes first, so a document with a caption shows its file name, not the
    // caption.
    if (message.document)
        return AppStrings::t(QStringLiteral("composerFilePreview"),
                             {{QStringLiteral("value1"), message.document->fileName}});
    if (message.voice)
        return telegramText(QStringLiteral("composerVoicePreview"));
    if (message.location)
        return telegramText(QStringLiteral("composerLocationPreview"));
    // Without a known dice emoji the message text stands in.
    if (message.isDice())
        return message.diceEmoji.value_or(message.text);
    if (message.isAnimatedEmoji)
        return message.text;
    if (message.animatedSticker)
        return telegramText(QStringLiteral("composerAnimatedEmojiPreview"));
    // A captioned photo shows its caption; the image label is left for a photo with no text.
    if (!message.image || !message.text.isEmpty())
        return message.text;
    return telegramText(QStringLiteral("composerImagePreview"));
}

QString replyLine(const ChatMessage &message, const QString &selfLabel, const QString &chatTitle)
{
    QString prefix;
    if (message.isOutgoing)
        prefix = selfLabel;
    else if (message.senderName && !message.senderName->isEmpty())
        prefix = *message.senderName;
    else
        prefix = chatTitle;
    return prefix + QStringLiteral(": ") + replyPreview(message);
}

QString editLine(const ChatMessage &message)
{
    const QString title = AppStrings::t(QStringLiteral("chatEditMessageTitle"));
    const QString text = trimmedText(message.editableComposerText());
    // Whitespace alone counts as empty, since the text is trimmed first.
    return title + QStringLiteral(": ") + (text.isEmpty() ? title : text);
}

} // namespace ComposerBanners
