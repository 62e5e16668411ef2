/*
 * Reads formatted text, buttons and reactions out of TDLib JSON. Entities follow one path:
 * formattedTextForContent() picks the text or caption of a content object, textEntities() converts
 * its entity list, and messageTextEntities() joins the two and takes rich messages by another
 * route. Both kinds of keyboard pass through one row walker that drops unusable buttons. Nothing
 * is cached; the methods return fresh values, except applyInteractionInfo(), which updates an
 * existing message in place.
 */
#include "json_helpers.h"
#include "td_json_safe.h"
#include "td_parse.h"

using namespace Qt::StringLiterals;

// Offsets and lengths are copied without conversion, since TDLib counts UTF-16 code units and
// QString indexes the same way. An entity without a type, offset or positive length is skipped,
// and the others keep their order.
QList<MessageTextEntity> TDParse::textEntities(const std::optional<QJsonObject> &formattedText)
{
    QList<MessageTextEntity> result;
    if (!formattedText)
        return result;
    const auto entities = TdJson::objects(*formattedText, "entities"_L1);
    if (!entities)
        return result;
    for (const QJsonObject &entity : *entities) {
        const auto typeObject = TdJson::obj(entity, "type"_L1);
        const std::optional<QString> typeName = typeObject ? TdText::typeOpt(*typeObject) : std::nullopt;
        const auto offset = TdJson::integer(entity, "offset"_L1);
        const auto length = TdJson::integer(entity, "length"_L1);
        if (!typeName || !offset || !length || *length <= 0)
            continue;
        MessageTextEntity e;
        e.offset = *offset;
        e.length = *length;
        e.type = *typeName;
        // The optional fields are read for each type alike; those that the type does not carry
        // simply stay unset.
        e.url = TdText::str(*typeObject, "url"_L1);
        e.userId = TdJson::integer(*typeObject, "user_id"_L1);
        e.customEmojiId = TdJson::integer(*typeObject, "custom_emoji_id"_L1);
        e.language = TdText::str(*typeObject, "language"_L1);
        result.append(std::move(e));
    }
    return result;
}

std::optional<QJsonObject> TDParse::formattedTextForContent(const QJsonObject &content)
{
    const QString type = TdText::type(content);
    if (type == u"messageText")
        return TdJson::obj(content, "text"_L1);
    // A checklist shows its title, with the title's own entities, when the title has text.
    if (type == u"messageChecklist") {
        const auto list = TdJson::obj(content, "list"_L1);
        auto title = list ? TdJson::obj(*list, "title"_L1) : std::nullopt;
        // With an empty title messageText() shows a placeholder, so the title's entities must not
        // be returned: their offsets would apply to a text that is not displayed.
        if (title && TdText::strOr(*title, "text"_L1).isEmpty())
            return std::nullopt;
        return title;
    }
    static const QStringView captionKinds[]
        = {u"messageAnimation", u"messageAudio", u"messageDocument", u"messagePaidMedia",
           u"messagePhoto",     u"messageVideo", u"messageVoiceNote"};
    for (QStringView kind : captionKinds) {
        if (type == kind)
            return TdJson::obj(content, "caption"_L1);
    }
    return std::nullopt;
}

QList<MessageTextEntity> TDParse::messageTextEntities(const std::optional<QJsonObject> &content)
{
    if (!content)
        return {};
    // Rich messages have no single formatted text; their entities come from the same
    // _richMessageText() result that messageText() takes the text from, so offsets and text agree.
    if (TdText::type(*content) == u"messageRichMessage") {
        const auto rich = _richMessageText(TdJson::obj(*content, "message"_L1));
        return rich ? rich->entities : QList<MessageTextEntity>();
    }
    return textEntities(formattedTextForContent(*content));
}

// Keeps order and duplicates: an emoji used twice gives two entries.
QList<CustomEmojiEntity> TDParse::customEmojiEntitiesFrom(const QList<MessageTextEntity> &entities)
{
    QList<CustomEmojiEntity> result;
    for (const auto &entity : entities) {
        if (entity.customEmojiId)
            result.append(CustomEmojiEntity{*entity.customEmojiId});
    }
    return result;
}

QList<CustomEmojiEntity> TDParse::customEmojiEntitiesForContent(const QJsonObject &content)
{
    return customEmojiEntitiesFrom(messageTextEntities(content));
}

// A button whose label is blank after trimming is dropped. A missing type does not drop it; the
// fields read from the type then stay empty.
std::optional<MessageButton> TDParse::_messageButton(const QJsonObject &button, bool keyboard)
{
    MessageButton b;
    b.text = TdText::strOr(button, "text"_L1).trimmed();
    if (b.text.isEmpty())
        return std::nullopt;
    const QJsonObject type = TdJson::obj(button, "type"_L1).value_or(QJsonObject());
    b.type = TdText::type(type);
    // The address may be a plain string, an object with its own url, or part of a web_app object.
    // The first form found wins, and a button with none keeps url unset.
    if (auto url = TdText::str(type, "url"_L1)) {
        b.url = url;
    } else if (auto urlObject = TdJson::obj(type, "url"_L1)) {
        b.url = TdText::str(*urlObject, "url"_L1);
    } else if (auto webApp = TdJson::obj(type, "web_app"_L1)) {
        b.url = TdText::str(*webApp, "url"_L1);
    }
    b.data = TdText::str(type, "data"_L1);
    b.userId = TdJson::integer(type, "user_id"_L1);
    b.copyText = TdText::str(type, "text"_L1);
    if (!b.copyText) {
        if (auto copy = TdJson::obj(type, "copy_text"_L1))
            b.copyText = TdText::str(*copy, "text"_L1);
    }
    b.query = TdText::str(type, "query"_L1);
    b.isKeyboardButton = keyboard;
    return b;
}

// Malformed rows and buttons are skipped, and a row left empty is dropped, so row numbers can
// differ from TDLib's: three rows whose middle one holds just a blank button come out as two. The
// keyboard flag is merely copied to each button.
MessageButtonRows TDParse::_buttonRowsFromMarkup(const QJsonObject &markup, bool keyboard)
{
    MessageButtonRows rows;
    const QJsonValue rowsValue = markup.value("rows"_L1);
    if (!rowsValue.isArray())
        return rows;
    for (const QJsonValue &rowValue : rowsValue.toArray()) {
        if (!rowValue.isArray())
            continue;
        QList<MessageButton> row;
        for (const QJsonValue &buttonValue : rowValue.toArray()) {
            if (!buttonValue.isObject())
                continue;
            if (auto button = _messageButton(buttonValue.toObject(), keyboard))
                row.append(std::move(*button));
        }
        if (!row.isEmpty())
            rows.append(std::move(row));
    }
    return rows;
}

MessageButtonRows TDParse::messageButtonRows(const std::optional<QJsonObject> &replyMarkup)
{
    if (!replyMarkup || TdText::type(*replyMarkup) != u"replyMarkupInlineKeyboard")
        return {};
    return _buttonRowsFromMarkup(*replyMarkup, false);
}

// A keyboard without a usable button counts as no keyboard, so a returned markup has at least one
// row.
std::optional<ReplyKeyboardMarkup> TDParse::replyKeyboardMarkup(const std::optional<QJsonObject> &replyMarkup)
{
    if (!replyMarkup || TdText::type(*replyMarkup) != u"replyMarkupShowKeyboard")
        return std::nullopt;
    ReplyKeyboardMarkup markup;
    markup.rows = _buttonRowsFromMarkup(*replyMarkup, true);
    if (markup.rows.isEmpty())
        return std::nullopt;
    markup.oneTime = TdJson::boolean(*replyMarkup, "one_time"_L1).value_or(false);
    return markup;
}

bool TDParse::isReplyKeyboardRemove(const std::optional<QJsonObject> &replyMarkup)
{
    return replyMarkup && TdText::type(*replyMarkup) == u"replyMarkupRemoveKeyboard";
}

// Expects the whole message object, not the interaction info. A reaction that is neither an emoji
// nor a custom emoji is still listed with its count, but neither emoji field is set for it.
QList<MessageReaction> TDParse::reactionsFrom(const QJsonObject &message)
{
    QList<MessageReaction> result;
    const auto info = TdJson::obj(message, "interaction_info"_L1);
    if (!info)
        return result;
    const auto reactions = TdJson::obj(*info, "reactions"_L1);
    if (!reactions)
        return result;
    const auto list = TdJson::objects(*reactions, "reactions"_L1);
    if (!list)
        return result;
    for (const QJsonObject &reaction : *list) {
        MessageReaction r;
        const QJsonObject type = TdJson::obj(reaction, "type"_L1).value_or(QJsonObject());
        const QString typeName = TdText::type(type);
        if (typeName == u"reactionTypeEmoji")
            r.emoji = TdText::str(type, "emoji"_L1);
        else if (typeName == u"reactionTypeCustomEmoji")
            r.customEmojiId = TdJson::integer(type, "custom_emoji_id"_L1).value_or(0);
        r.totalCount = TdJson::integer(reaction, "total_count"_L1).value_or(0);
        r.isChosen = TdJson::boolean(reaction, "is_chosen"_L1).value_or(false);
        result.append(std::move(r));
    }
    return result;
}

// Applies a later update to an existing message. Missing info changes nothing, and a missing count
// keeps the old one, but the reactions are replaced as a whole, so info without reactions clears
// them. The comment thread flag is set here and not taken back.
void TDParse::applyInteractionInfo(ChatMessage &message, const std::optional<QJsonObject> &info)
{
    if (!info)
        return;
    if (const auto views = TdJson::integer(*info, "view_count"_L1))
        message.viewCount = *views;
    if (const auto replyInfo = TdJson::obj(*info, "reply_info"_L1)) {
        message.hasCommentThread = true;
        if (const auto count = TdJson::integer(*replyInfo, "reply_count"_L1))
            message.commentCount = *count;
        else if (const auto comments = TdJson::integer(*replyInfo, "comment_count"_L1))
            message.commentCount = *comments;
        if (const auto last = TdJson::integer(*replyInfo, "last_message_id"_L1))
            message.lastCommentMessageId = *last;
    }
    // The info is wrapped in an object under its usual key because reactionsFrom() starts from a
    // message.
    message.reactions = reactionsFrom(QJsonObject{{"interaction_info"_L1, *info}});
}
