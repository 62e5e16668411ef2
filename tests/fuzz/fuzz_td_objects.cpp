// TDLib objects from JSON: messages, message texts, entities, rich text, link previews,
// chats and users. A reader may raise TypeError for a mistyped field; nothing else.
#include "platform/app_errors.h"
#include "tdlib/td_parse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonDocument doc
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QJsonObject object = doc.object();
    try {
        if (ChatMessagePtr m = TDParse::message(object))
            TDParse::applyInteractionInfo(*m, object.value(QLatin1StringView("interaction_info")).toObject());
        TDParse::messageText(object);
        TDParse::serviceText(object);
        TDParse::messageTextEntities(object);
        TDParse::textEntities(object);
        TDParse::mediaAttachment(object);
        TDParse::linkPreview(object);
        TDParse::linkPreviewMedia(object);
        TDParse::richMessageBlocks(object);
        TDParse::_richMessageText(object);
        TDParse::_richText(object);
        TDParse::chat(object);
        TDParse::userName(object);
        TDParse::userStatus(object);
    } catch (const TypeError &) {}
    return 0;
}
