/*
 * Tells what kind of message this is, and whether and with what text it can be edited, from the
 * content type and the parts the message carries. The album checks also feed the caption check,
 * which in turn decides the composer checks.
 */
#include "chat_message.h"

namespace {

bool contentIs(const std::optional<QString> &contentType, QStringView name)
{
    return contentType && *contentType == name;
}

} // namespace

ChatMessage::ChatMessage(qint64 chatId_, qint64 date_, qint64 id_, bool isOutgoing_, QString text_,
                         ChatMessageFields fields)
    : ChatMessageFields(std::move(fields)),
      id(id_),
      isOutgoing(isOutgoing_),
      text(std::move(text_)),
      date(date_),
      chatId(chatId_)
{}

bool ChatMessage::isPhoto() const { return contentIs(contentType, u"messagePhoto"); }

bool ChatMessage::isPlainText() const { return contentIs(contentType, u"messageText"); }

bool ChatMessage::isDice() const
{
    return contentIs(contentType, u"messageDice") && diceEmoji && !diceEmoji->isEmpty();
}

bool ChatMessage::isAlbumVisualMedia() const
{
    // A photo or video without a picture to show does not count.
    return image && (contentIs(contentType, u"messagePhoto") || contentIs(contentType, u"messageVideo"));
}

bool ChatMessage::isAlbumFileMedia() const
{
    // A document or music part is enough, whatever the content type says.
    return document || music || contentIs(contentType, u"messageDocument") || contentIs(contentType, u"messageAudio");
}

bool ChatMessage::isAlbumMedia() const { return isAlbumVisualMedia() || isAlbumFileMedia(); }

bool ChatMessage::supportsCaptionEdit() const
{
    static const QStringView kinds[] = {u"messagePhoto",     u"messageVideo", u"messageDocument",
                                        u"messageAnimation", u"messageAudio", u"messageVoiceNote"};
    for (QStringView kind : kinds) {
        if (contentIs(contentType, kind))
            return true;
    }
    return isAlbumVisualMedia() || isAlbumFileMedia();
}

bool ChatMessage::canEditInComposer() const
{
    // An outgoing message passes even when canBeEdited is false, but its content must still be
    // text or take a caption.
    return (canBeEdited || isOutgoing) && (contentIs(contentType, u"messageText") || supportsCaptionEdit());
}

QString ChatMessage::editableComposerText() const
{
    if (contentIs(contentType, u"messageText") || !supportsCaptionEdit())
        return text;
    const QString trimmed = text.trimmed();
    // Text wholly in brackets is taken for a placeholder, not a caption: "[Photo]" gives an empty
    // composer, while "Trip [1]" is kept, with its outer spaces.
    if (trimmed.isEmpty() || (trimmed.startsWith(u'[') && trimmed.endsWith(u']')))
        return QString();
    return text;
}
