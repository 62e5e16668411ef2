// A message text with entities of every kind at any offset and length, cut into the bubble's
// runs and rendered as its rich text. The first byte gives the entity count (up to eight,
// 17 bytes each: type, offset, length), the rest is the text. Tap targets read back as
// they were written.
#include "chat/bubbles/bubble_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The position selects the type, as the record's first byte modulo 23: 0x80 is 128, which gives
// index 13, the hashtag. Reordering or adding entries changes what a stored input means.
constexpr std::array kTypes = {"textEntityTypeBold",
                               "textEntityTypeItalic",
                               "textEntityTypeUnderline",
                               "textEntityTypeStrikethrough",
                               "textEntityTypeSpoiler",
                               "textEntityTypeCode",
                               "textEntityTypePre",
                               "textEntityTypePreCode",
                               "textEntityTypeBlockQuote",
                               "textEntityTypeExpandableBlockQuote",
                               "textEntityTypeTextUrl",
                               "textEntityTypeMentionName",
                               "textEntityTypeMention",
                               "textEntityTypeHashtag",
                               "textEntityTypeCashtag",
                               "textEntityTypeBotCommand",
                               "textEntityTypeUrl",
                               "textEntityTypeEmailAddress",
                               "textEntityTypePhoneNumber",
                               "textEntityTypeBankCardNumber",
                               "textEntityTypeCustomEmoji",
                               "textEntityTypeMediaTimestamp",
                               "textEntityTypeMathematicalExpression"};

} // namespace

// Decodes the input into entities and a text, runs them through BubbleText and traps when a block
// leaves the text or a tap target does not survive encoding. The calls whose results are dropped
// are there to expose crashes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An empty input has no count byte, and size - 1 below would wrap around.
    if (size < 1)
        return 0;
    // Limited to the whole records present. With a first byte of 12 and 40 bytes in all, 3 are
    // asked for but 39 / 17 allows 2; the text then starts at byte 35 and has 5 bytes.
    const std::size_t count = std::min<std::size_t>(data[0] % 9, (size - 1) / 17);
    const std::uint8_t *p = data + 1 + count * 17;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(size - (p - data)));
    QList<MessageTextEntity> entities;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t *e = data + 1 + i * 17;
        MessageTextEntity entity;
        entity.type = QString::fromLatin1(kTypes[e[0] % kTypes.size()]);
        // Copied with memcpy because the record is not aligned; the raw bits may give negative or
        // huge values, which the cutting code must bear.
        std::memcpy(&entity.offset, e + 1, 8);
        std::memcpy(&entity.length, e + 9, 8);
        // Small ranges most of the time, so that entities land inside the text.
        if (e[0] & 0x80) {
            // The unsigned modulo removes negative values, and the + 2 avoids dividing by zero on
            // an empty text. For 5 characters the result is 0 to 6, so one past the end still
            // occurs.
            entity.offset = qint64(quint64(entity.offset) % quint64(text.size() + 2));
            entity.length = qint64(quint64(entity.length) % quint64(text.size() + 2));
        }
        // The extra fields reuse bytes of the record and pieces of the text, so they need no input
        // of their own; left and right return the whole text when it is shorter than asked.
        if (entity.type == u"textEntityTypeTextUrl")
            entity.url = text.left(int(e[1] % 40));
        else if (entity.type == u"textEntityTypeMentionName")
            entity.userId = entity.offset ^ entity.length;
        else if (entity.type == u"textEntityTypeCustomEmoji")
            entity.customEmojiId = entity.length;
        else if (entity.type == u"textEntityTypePreCode")
            entity.language = text.right(int(e[2] % 12));
        entities.append(entity);
    }
    BubbleTextState state;
    for (const MessageTextEntity &entity : entities) {
        // The lowest offset bit decides, so one input can mix opened and closed spoilers and
        // quotes.
        if (entity.offset & 1) {
            state.revealedSpoilers.insert(BubbleText::entityKey(entity));
            state.expandedQuotes.insert(BubbleText::entityKey(entity));
        }
    }
    const BubbleText::HtmlColors colors{Qt::black, Qt::blue, Qt::lightGray};
    BubbleText::isEmojiOnlyText(text);
    // The parity of the input size sets the flag, so both of its values are reached without
    // spending a byte on it.
    const QList<BubbleTextBlock> blocks = BubbleText::richTextRuns(text, entities, size & 1, state);
    for (const BubbleTextBlock &block : blocks) {
        // Whatever ranges the entities claim, a block must keep 0 <= start <= end <= text.size().
        if (block.start < 0 || block.end < block.start || block.end > text.size())
            __builtin_trap();
        BubbleText::spansHtml(block.spans, colors);
        BubbleText::spansPlainText(block.spans);
        for (const BubbleTextSpan &span : block.spans) {
            // Spans without a tap target are left out of the round trip; for the others, decoding
            // must give back an equal target.
            if (span.tap.kind != BubbleTapTarget::None
                && BubbleText::decodeTap(BubbleText::encodeTap(span.tap)) != span.tap)
                __builtin_trap();
        }
    }
    return 0;
}
