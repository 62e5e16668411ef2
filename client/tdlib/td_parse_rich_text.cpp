/*
 * Turns TDLib rich texts and page blocks, given as JSON, into plain text with formatting entities,
 * and pulls tables and formulas out as separate blocks. Two walks read the same block tree:
 * _richMessageText() writes running text through _appendPageBlock(), while richMessageBlocks()
 * collects what that walk leaves out through _appendRichBlocks(). Both end up in _appendRichText()
 * for the inline content. Text goes into a RichTextBuilder passed by reference, and entity offsets
 * refer to positions in its buffer, so a start is taken before the text is written and the entity
 * is added after it. A depth count handed down through the recursion stops it at kMaxDepth.
 */
#include "json_helpers.h"
#include "l10n/telegram_text.h"
#include "rich_text_builder.h"
#include "td_json_safe.h"
#include "td_parse.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Rich texts and page blocks come from senders; nesting deeper than this is not followed.
constexpr int kMaxDepth = 64;

const QString kPublicLinkBase = QStringLiteral("https://t.me/");

// Cuts the end only. Entity offsets count from the start of the text, so removing leading spaces
// as well would shift every entity.
QString rightTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// "RichBlock..." names stand for TDLib's "pageBlock..." names.
QString normalizedBlockType(const QString &type)
{
    // 9 is the length of "RichBlock", so "RichBlockTable" becomes "pageBlockTable" and the type
    // chains below need one spelling per block.
    if (type.startsWith(u"RichBlock"))
        return u"pageBlock"_s + type.mid(9);
    return type;
}

// Treats a present but empty text like a missing one, so that callers move on to their next key.
std::optional<QString> nonEmptyText(const QJsonObject &object, QLatin1StringView key)
{
    auto value = TdText::str(object, key);
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

// The first non-empty text among the keys, else the empty text.
QString firstText(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        if (auto v = nonEmptyText(object, key))
            return *v;
    }
    return QString();
}

// Returns the empty text when no key has a value, so a hashtag without a name does not leave a
// lone "#" behind.
QString prefixed(const QString &prefix, const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    const QString value = firstText(object, keys);
    return value.isEmpty() ? QString() : prefix + value;
}

// Gives the entity type for an inline kind, in the long "richText..." or the short "text..."
// spelling. A kind without a row, such as richTextReference, yields nullopt, and its text is then
// written without formatting.
std::optional<QString> richTextEntityType(const QString &kind)
{
    struct Row {
        QStringView kind;
        QStringView entity;
    };
    // Kinds mapped to textEntityTypeTextUrl get their target from richTextEntityUrl(), so a new
    // row of that type needs a matching case there. That is why richTextMention, which has a
    // username but no address, is handled in both places.
    static const Row rows[] = {
        {u"richTextBold", u"textEntityTypeBold"},
        {u"textBold", u"textEntityTypeBold"},
        {u"richTextItalic", u"textEntityTypeItalic"},
        {u"textItalic", u"textEntityTypeItalic"},
        {u"richTextUnderline", u"textEntityTypeUnderline"},
        {u"textUnderline", u"textEntityTypeUnderline"},
        {u"richTextStrikethrough", u"textEntityTypeStrikethrough"},
        {u"textStrike", u"textEntityTypeStrikethrough"},
        {u"richTextSpoiler", u"textEntityTypeSpoiler"},
        {u"richTextCode", u"textEntityTypeCode"},
        {u"richTextFixed", u"textEntityTypeCode"},
        {u"textFixed", u"textEntityTypeCode"},
        {u"richTextTextMention", u"textEntityTypeMentionName"},
        {u"richTextMentionName", u"textEntityTypeMentionName"},
        {u"richTextUrl", u"textEntityTypeTextUrl"},
        {u"textUrl", u"textEntityTypeTextUrl"},
        {u"richTextReferenceLink", u"textEntityTypeTextUrl"},
        {u"richTextAnchorLink", u"textEntityTypeTextUrl"},
        {u"richTextMention", u"textEntityTypeTextUrl"},
        {u"richTextEmailAddress", u"textEntityTypeEmailAddress"},
        {u"textEmail", u"textEntityTypeEmailAddress"},
        {u"richTextPhoneNumber", u"textEntityTypePhoneNumber"},
        {u"textPhone", u"textEntityTypePhoneNumber"},
        {u"richTextHashtag", u"textEntityTypeHashtag"},
        {u"richTextCashtag", u"textEntityTypeCashtag"},
        {u"richTextBotCommand", u"textEntityTypeBotCommand"},
        {u"richTextBankCardNumber", u"textEntityTypeBankCardNumber"},
        {u"richTextMarked", u"textEntityTypeMarked"},
        {u"textMarked", u"textEntityTypeMarked"},
        {u"richTextSubscript", u"textEntityTypeSubscript"},
        {u"textSubscript", u"textEntityTypeSubscript"},
        {u"richTextSuperscript", u"textEntityTypeSuperscript"},
        {u"textSuperscript", u"textEntityTypeSuperscript"},
        {u"richTextDateTime", u"textEntityTypeDateTime"},
    };
    for (const Row &row : rows) {
        if (kind == row.kind)
            return row.entity.toString();
    }
    return std::nullopt;
}

// Finds the link target for the kinds that become text links; other kinds give nullopt, which
// leaves their entity without a URL.
std::optional<QString> richTextEntityUrl(const QString &kind, const QJsonObject &object)
{
    if (kind == u"richTextUrl" || kind == u"textUrl" || kind == u"richTextReferenceLink"
        || kind == u"richTextAnchorLink") {
        if (auto url = nonEmptyText(object, "url"_L1))
            return url;
        if (auto href = nonEmptyText(object, "href"_L1))
            return href;
        // TDLib names the anchor "anchor_name".
        const QString name = firstText(object, {"name"_L1, "anchor_name"_L1});
        // With neither "url" nor "href", the link points inside the page: an anchor named "intro"
        // gives "#intro".
        if (!name.isEmpty())
            return u'#' + name;
        return std::nullopt;
    }
    if (kind == u"richTextMention") {
        if (auto username = nonEmptyText(object, "username"_L1))
            return kPublicLinkBase + *username;
    }
    return std::nullopt;
}

// Looks for the user in order of directness: "user_id", then "user.id", then the same two inside
// "text_mention". The first one found wins. It runs for every kind that has an entity type, so
// most calls simply find nothing.
std::optional<qint64> richTextUserId(const QJsonObject &object)
{
    if (auto id = TdJson::integer(object, "user_id"_L1))
        return id;
    if (auto user = TdJson::obj(object, "user"_L1)) {
        if (auto id = TdJson::integer(*user, "id"_L1))
            return id;
    }
    if (auto mention = TdJson::obj(object, "text_mention"_L1)) {
        if (auto id = TdJson::integer(*mention, "user_id"_L1))
            return id;
        if (auto user = TdJson::obj(*mention, "user"_L1))
            return TdJson::integer(*user, "id"_L1);
    }
    return std::nullopt;
}

// Supplies visible text for an inline object whose "text" is missing or null, from the field that
// fits its kind. The sign is added here because the field holds the bare value: hashtag "news" is
// shown as "#news", command "start" as "/start".
QString richTextFallbackText(const QString &kind, const QJsonObject &object)
{
    if (auto text = TdText::str(object, "text"_L1))
        return *text;
    if (auto alternative = TdText::str(object, "alternative_text"_L1))
        return *alternative;
    if (kind == u"richTextDateTime")
        return firstText(object, {"time_text"_L1, "datetime"_L1, "format"_L1});
    if (kind == u"richTextEmailAddress")
        return TdText::strOr(object, "email_address"_L1);
    if (kind == u"richTextPhoneNumber")
        return TdText::strOr(object, "phone_number"_L1);
    if (kind == u"richTextBankCardNumber")
        return firstText(object, {"bank_card_number"_L1, "number"_L1});
    if (kind == u"richTextMention")
        return prefixed(u"@"_s, object, {"username"_L1});
    if (kind == u"richTextHashtag")
        return prefixed(u"#"_s, object, {"hashtag"_L1});
    if (kind == u"richTextCashtag")
        return prefixed(u"$"_s, object, {"cashtag"_L1});
    if (kind == u"richTextBotCommand")
        return prefixed(u"/"_s, object, {"command"_L1, "bot_command"_L1});
    if (kind == u"richTextAnchorLink")
        return firstText(object, {"name"_L1, "anchor_name"_L1, "url"_L1});
    if (kind == u"richTextReferenceLink")
        return firstText(object, {"name"_L1, "reference_name"_L1, "url"_L1});
    if (kind == u"richTextReference")
        return TdText::strOr(object, "name"_L1);
    return QString();
}

} // namespace

QString TDParse::_normalizedRichTextType(const QString &type)
{
    // 8 is the length of "RichText": "RichTextBold" becomes "richTextBold". The short "text..."
    // names pass through unchanged, so later comparisons still list both spellings.
    if (type.startsWith(u"RichText"))
        return u"richText"_s + type.mid(8);
    return type;
}

bool TDParse::_isRichTextType(const QString &type)
{
    // Matched as whole names, since testing for the prefix "text" would also accept types such as
    // "textEntityTypeBold".
    static const QStringView shortNames[]
        = {u"textEmpty",  u"textPlain", u"textBold",  u"textItalic", u"textUnderline", u"textStrike",
           u"textFixed",  u"textUrl",   u"textEmail", u"textConcat", u"textSubscript", u"textSuperscript",
           u"textMarked", u"textPhone", u"textImage", u"textAnchor"};
    for (QStringView name : shortNames) {
        if (type == name)
            return true;
    }
    return _normalizedRichTextType(type).startsWith(u"richText");
}

// Writes one inline value to the builder and recurses into its parts. A string is written as it
// is, an array is joined without separators, and an object is handled by its kind. Other values,
// including undefined for a missing key, add nothing, so callers may pass object.value()
// unchecked.
void TDParse::_appendRichText(RichTextBuilder &b, const QJsonValue &value, int depth)
{
    // Depths 0 to 64 are read; at 65 the branch is dropped and whatever has been written so far
    // stays.
    if (depth > kMaxDepth)
        return;
    if (value.isString()) {
        b.write(value.toString());
        return;
    }
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            _appendRichText(b, element, depth + 1);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QString kind = _normalizedRichTextType(TdText::type(object));

    // These kinds show nothing, so they return before the general path below could write fallback
    // text for them.
    if (kind == u"textEmpty" || kind == u"richTextAnchor" || kind == u"textAnchor")
        return;
    if (kind == u"richTextPlain" || kind == u"textPlain") {
        b.write(TdText::strOr(object, "text"_L1));
        return;
    }
    if (kind == u"richTexts" || kind == u"richText" || kind == u"textConcat") {
        for (const QJsonObject &part : TdJson::objects(object, "texts"_L1).value_or(QList<QJsonObject>()))
            _appendRichText(b, part, depth + 1);
        return;
    }
    if (kind == u"richTextCustomEmoji") {
        // The alternative text comes first because it stands in for the emoji in plain text. With
        // nothing visible there would be no characters for the entity to cover, hence the early
        // return.
        const QString visible = firstText(object, {"alternative_text"_L1, "text"_L1, "emoji"_L1});
        if (visible.isEmpty())
            return;
        const qint64 start = b.length();
        b.write(visible);
        b.entity(start, u"textEntityTypeCustomEmoji"_s, TdJson::integer(object, "custom_emoji_id"_L1));
        return;
    }
    if (kind == u"richTextIcon" || kind == u"textImage") {
        // An inline image has no text of its own, so a localized placeholder marks its position.
        b.write(telegramText(u"composerImagePreview"_s));
        return;
    }
    if (kind == u"richTextMathematicalExpression") {
        const qint64 start = b.length();
        b.write(firstText(object, {"expression"_L1, "formula"_L1, "source"_L1}));
        b.entity(start, u"textEntityTypeMathematicalExpression"_s);
        return;
    }

    // Remembered before the content is written, so that the entity covers all of it. For a bold
    // text holding "a" and an italic "b" at the start of the buffer, bold starts at 0 and italic
    // at 1; the inner entity is added first, as the recursion finishes before the outer call.
    const qint64 start = b.length();
    // Only a missing or null "text" leads to the fallback. An empty string counts as present and
    // writes nothing.
    const QJsonValue nested = object.value("text"_L1);
    if (!nested.isUndefined() && !nested.isNull())
        _appendRichText(b, nested, depth + 1);
    else
        b.write(richTextFallbackText(kind, object));
    // The content is already written at this point, so an unknown kind loses its formatting but
    // keeps its text.
    if (const auto entityType = richTextEntityType(kind))
        b.entity(start, *entityType, std::nullopt, std::nullopt, richTextEntityUrl(kind, object),
                 richTextUserId(object));
}

ParsedMarkdownText TDParse::_richText(const QJsonValue &richText)
{
    RichTextBuilder b;
    _appendRichText(b, richText, 0);
    return b.result();
}

// Does the full parse and drops the entities, so where both are needed call _richText() once
// instead.
QString TDParse::richTextText(const QJsonValue &richText) { return _richText(richText).text; }

// Adds a credit on a line of its own.
void TDParse::_appendCredit(RichTextBuilder &b, const QJsonValue &credit, int depth)
{
    if (credit.isUndefined() || credit.isNull())
        return;
    // The credit is rendered once by itself to see whether it has visible text. Without this test
    // a blank credit would still cause the line break below.
    if (richTextText(credit).trimmed().isEmpty())
        return;
    b.lineBreak();
    _appendRichText(b, credit, depth + 1);
}

// Writes the caption's text and then its credit. Only a caption record is accepted here;
// _richBlockCaption() is the variant that also takes a bare rich text.
void TDParse::_appendCaption(RichTextBuilder &b, const QJsonValue &caption, int depth)
{
    if (!caption.isObject())
        return;
    const QJsonObject object = caption.toObject();
    _appendRichText(b, object.value("text"_L1), depth + 1);
    _appendCredit(b, object.value("credit"_L1), depth + 1);
}

// Writes nested blocks one per line, where _richMessageText() separates the top-level ones by
// blank lines.
void TDParse::_appendPageBlocks(RichTextBuilder &b, const QJsonValue &blocks, int depth)
{
    if (!blocks.isArray() || depth > kMaxDepth)
        return;
    for (const QJsonValue &value : blocks.toArray()) {
        if (!value.isObject())
            continue;
        const qint64 before = b.length();
        _appendPageBlock(b, value.toObject(), depth + 1);
        // A block that wrote nothing gets no newline, and one that already ends in a newline gets
        // no second one. Paragraphs "a" and "b" with an empty one between them give "a\nb\n".
        if (b.length() > before && !b.buffer.endsWith(u'\n'))
            b.write(u"\n"_s);
    }
}

// Writes a marker and then the blocks of each item. The newline after an item comes from
// _appendPageBlocks(). A list uses two depth levels, one here and one there, so directly nested
// lists sit at depths 0, 2, 4 and so on.
void TDParse::_appendPageBlockList(RichTextBuilder &b, const QJsonObject &block, int depth)
{
    for (const QJsonObject &item : TdJson::objects(block, "items"_L1).value_or(QList<QJsonObject>())) {
        const bool hasCheckbox = TdJson::boolean(item, "has_checkbox"_L1).value_or(false);
        const bool isChecked = TdJson::boolean(item, "is_checked"_L1).value_or(false);
        const QString label = TdText::strOr(item, "label"_L1);
        // A checkbox takes precedence over a label, and a label over the dash: a checked item
        // labelled "1." starts with "[x] ", an unchecked one without a checkbox with "1. ".
        if (hasCheckbox)
            b.write(isChecked ? u"[x] "_s : u"[ ] "_s);
        else if (!label.isEmpty())
            b.write(label + u' ');
        else
            b.write(u"- "_s);
        _appendPageBlocks(b, item.value("blocks"_L1), depth + 1);
    }
}

void TDParse::_appendRelatedArticles(RichTextBuilder &b, const QJsonObject &block)
{
    for (const QJsonObject &article : TdJson::objects(block, "articles"_L1).value_or(QList<QJsonObject>())) {
        // The break goes before an article rather than after it, because the header written by the
        // caller does not end its line. Header "More" with articles "A" and "B" gives "More\n-
        // A\n- B".
        if (!b.buffer.isEmpty() && !b.buffer.endsWith(u'\n'))
            b.write(u"\n"_s);
        const QString label = firstText(article, {"title"_L1, "url"_L1});
        if (!label.isEmpty())
            b.write(u"- "_s + label);
    }
}

// Writes the text of one block, chosen by its type. A type without a branch writes nothing, and
// callers detect that by comparing the builder's length before and after.
void TDParse::_appendPageBlock(RichTextBuilder &b, const QJsonObject &block, int depth)
{
    if (depth > kMaxDepth)
        return;
    const QString type = normalizedBlockType(TdText::type(block));
    const auto richText = [&](QLatin1StringView key) { _appendRichText(b, block.value(key), depth + 1); };

    if (type == u"pageBlockTitle") {
        richText("title"_L1);
    } else if (type == u"pageBlockSubtitle") {
        richText("subtitle"_L1);
    } else if (type == u"pageBlockAuthorDate") {
        richText("author"_L1);
    } else if (type == u"pageBlockHeader") {
        richText("header"_L1);
    } else if (type == u"pageBlockSubheader") {
        richText("subheader"_L1);
    } else if (type == u"pageBlockSectionHeading" || type == u"pageBlockParagraph" || type == u"pageBlockThinking") {
        richText("text"_L1);
    } else if (type == u"pageBlockKicker") {
        richText("kicker"_L1);
    } else if (type == u"pageBlockFooter") {
        richText("footer"_L1);
    } else if (type == u"pageBlockPreformatted") {
        // The entity must be added after the text, with the start taken first; the same order is
        // kept for both quote types below.
        const qint64 start = b.length();
        richText("text"_L1);
        b.entity(start, u"textEntityTypePreCode"_s, std::nullopt, TdText::str(block, "language"_L1));
    } else if (type == u"pageBlockList") {
        _appendPageBlockList(b, block, depth);
    } else if (type == u"pageBlockBlockQuote") {
        const qint64 start = b.length();
        // Depth is passed on unchanged because _appendPageBlocks() adds the level itself before it
        // calls back into this method.
        _appendPageBlocks(b, block.value("blocks"_L1), depth);
        _appendCredit(b, block.value("credit"_L1), depth);
        // Added after the credit, so the quote covers the credit line too.
        b.entity(start, u"textEntityTypeBlockQuote"_s);
    } else if (type == u"pageBlockPullQuote") {
        const qint64 start = b.length();
        richText("text"_L1);
        _appendCredit(b, block.value("credit"_L1), depth);
        b.entity(start, u"textEntityTypeBlockQuote"_s);
    } else if (type == u"pageBlockAnimation" || type == u"pageBlockAudio" || type == u"pageBlockPhoto"
               || type == u"pageBlockVideo" || type == u"pageBlockVoiceNote" || type == u"pageBlockEmbedded"
               || type == u"pageBlockMap") {
        // The media itself has no place in the text; its caption is all that is written.
        _appendCaption(b, block.value("caption"_L1), depth);
    } else if (type == u"pageBlockCover") {
        // A cover only wraps another block, which is handled as if it stood there itself.
        if (auto cover = TdJson::obj(block, "cover"_L1))
            _appendPageBlock(b, *cover, depth + 1);
    } else if (type == u"pageBlockEmbeddedPost" || type == u"pageBlockCollage" || type == u"pageBlockSlideshow") {
        _appendPageBlocks(b, block.value("blocks"_L1), depth);
        _appendCaption(b, block.value("caption"_L1), depth);
    } else if (type == u"pageBlockDetails") {
        richText("header"_L1);
        b.lineBreak();
        _appendPageBlocks(b, block.value("blocks"_L1), depth);
    } else if (type == u"pageBlockRelatedArticles") {
        richText("header"_L1);
        _appendRelatedArticles(b, block);
    } else if (type == u"pageBlockChatLink") {
        b.write(TdText::strOr(block, "title"_L1));
    }
    // Tables and formulas become blocks of their own; dividers and anchors add nothing.
}

// Builds the message text from the top-level blocks. It gives nullopt when nothing visible
// remains, for instance for a message made of tables alone, whose content comes from
// richMessageBlocks() instead.
std::optional<ParsedMarkdownText> TDParse::_richMessageText(const std::optional<QJsonObject> &richMessage)
{
    if (!richMessage)
        return std::nullopt;
    const auto blocks = TdJson::objects(*richMessage, "blocks"_L1);
    if (!blocks || blocks->isEmpty())
        return std::nullopt;
    RichTextBuilder b;
    for (const QJsonObject &block : *blocks) {
        const qint64 before = b.length();
        _appendPageBlock(b, block, 0);
        // Skipped for blocks that wrote nothing, so a table between two paragraphs does not widen
        // the gap between them.
        if (b.length() > before)
            b.blankLine();
    }
    // Removes the separator left after the last block. This shortens the text under entities that
    // are already recorded, so they are clipped below.
    const QString text = rightTrimmed(b.buffer);
    if (text.isEmpty())
        return std::nullopt;
    ParsedMarkdownText result{text, {}};
    // QString counts UTF-16 code units, and the entity offsets compared with this value have to
    // use the same unit.
    const qint64 end = text.size();
    for (MessageTextEntity e : b.entities) {
        if (e.offset >= end)
            continue;
        // Clips the entity to the trimmed text. With end at 4, offset 2 and length 4 become min(6,
        // 4) - 2 = 2, while an entity starting at 4 has been skipped above.
        e.length = std::min(e.offset + e.length, end) - e.offset;
        if (e.length < 1)
            continue;
        result.entities.append(std::move(e));
    }
    return result;
}

// Reads rows given either as plain arrays of cells or as objects with a "cells" array. A row left
// without cells is dropped, but a cell object without text is kept as an empty cell, so the cells
// after it stay in their columns.
QList<QList<RichMessageTableCell>> TDParse::_richTableRows(const QJsonValue &value, int depth)
{
    QList<QList<RichMessageTableCell>> rows;
    if (!value.isArray())
        return rows;
    // Taken by value because the next step replaces a row object with its "cells" array.
    for (QJsonValue element : value.toArray()) {
        if (element.isObject())
            element = element.toObject().value("cells"_L1);
        if (!element.isArray())
            continue;
        QList<RichMessageTableCell> row;
        for (const QJsonValue &cellValue : element.toArray()) {
            if (!cellValue.isObject())
                continue;
            const QJsonObject cell = cellValue.toObject();
            const QJsonValue text = cell.value("text"_L1);
            RichTextBuilder b;
            // Each cell gets a builder of its own, so its entity offsets start from 0 in that
            // cell's text.
            _appendRichText(b, text.isObject() ? text : cell.value("content"_L1), depth + 1);
            RichMessageTableCell out;
            out.text = b.buffer;
            out.entities = b.entities;
            out.isHeader
                = TdJson::boolean(cell, "is_header"_L1).value_or(TdJson::boolean(cell, "isHeader"_L1).value_or(false));
            row.append(std::move(out));
        }
        if (!row.isEmpty())
            rows.append(std::move(row));
    }
    return rows;
}

// Reads a block's caption in any of its forms and gives an empty result when there is none.
ParsedMarkdownText TDParse::_richBlockCaption(const QJsonValue &caption, int depth)
{
    if (caption.isUndefined() || caption.isNull())
        return {};
    RichTextBuilder b;
    if (caption.isObject()) {
        const QJsonObject object = caption.toObject();
        // A rich text also keeps its content under "text", so this key alone does not tell the two
        // forms apart. Unwrapping a richTextBold here would lose the bold; it has to be passed on
        // whole.
        const QJsonValue text = object.value("text"_L1);
        // A table's caption is a rich text itself in TDLib; a caption record holds one in "text".
        if (_isRichTextType(TdText::type(object)) || !text.isObject())
            _appendRichText(b, object, depth + 1);
        else
            _appendRichText(b, text, depth + 1);
        _appendCredit(b, object.value("credit"_L1), depth);
    } else {
        // A caption given as a plain string or as an array of parts has no credit to look for.
        _appendRichText(b, caption, depth + 1);
    }
    return b.result();
}

// Collects tables and formulas in document order, going into covers and the containers listed at
// the end. Blocks that are pure text are passed over, since _appendPageBlock() writes those.
void TDParse::_appendRichBlocks(QList<RichMessageBlock> &out, const QJsonObject &block, int depth)
{
    if (depth > kMaxDepth)
        return;
    const QString type = normalizedBlockType(TdText::type(block));
    if (type == u"pageBlockTable") {
        const QJsonValue cells = block.value("cells"_L1);
        // "rows" is read only when the key "cells" is absent altogether.
        const auto rows = _richTableRows(cells.isUndefined() ? block.value("rows"_L1) : cells, depth);
        // A table without usable rows is left out together with its caption.
        if (rows.isEmpty())
            return;
        RichMessageBlock table;
        table.rows = rows;
        const ParsedMarkdownText caption = _richBlockCaption(block.value("caption"_L1), depth);
        table.caption = caption.text;
        table.captionEntities = caption.entities;
        out.append(std::move(table));
    } else if (type == u"pageBlockMathematicalExpression") {
        const QString source = firstText(block, {"expression"_L1, "formula"_L1, "source"_L1});
        // Trimming serves the blank test alone; the formula is stored with its spaces as received.
        if (source.trimmed().isEmpty())
            return;
        RichMessageBlock formula;
        formula.expression = source;
        out.append(std::move(formula));
    } else if (type == u"pageBlockCover") {
        if (auto cover = TdJson::obj(block, "cover"_L1))
            _appendRichBlocks(out, *cover, depth + 1);
    } else if (type == u"pageBlockEmbeddedPost" || type == u"pageBlockCollage" || type == u"pageBlockSlideshow"
               || type == u"pageBlockDetails") {
        // The text of these containers is written by _appendPageBlock(). A new container type has
        // to be added in both places, or one of the walks will miss its content.
        for (const QJsonObject &inner : TdJson::objects(block, "blocks"_L1).value_or(QList<QJsonObject>()))
            _appendRichBlocks(out, inner, depth + 1);
    }
}

// Entry point of the block walk. Content of another type, or without a message or blocks, gives an
// empty list rather than an error.
QList<RichMessageBlock> TDParse::richMessageBlocks(const std::optional<QJsonObject> &content)
{
    QList<RichMessageBlock> result;
    if (!content || TdText::type(*content) != u"messageRichMessage")
        return result;
    const auto message = TdJson::obj(*content, "message"_L1);
    if (!message)
        return result;
    for (const QJsonObject &block : TdJson::objects(*message, "blocks"_L1).value_or(QList<QJsonObject>()))
        _appendRichBlocks(result, block, 0);
    return result;
}
