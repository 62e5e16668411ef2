// Inline markdown and pipe tables over any text, with entities at any offset and length.
// The first bytes give up to four entities (16 bytes each), the rest is the text.
#include "tdlib/td_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t count = std::min<std::size_t>(data[0] % 5, (size - 1) / 16);
    QList<MessageTextEntity> entities;
    const std::uint8_t *p = data + 1;
    for (std::size_t i = 0; i < count; ++i, p += 16) {
        MessageTextEntity e;
        std::memcpy(&e.offset, p, 8);
        std::memcpy(&e.length, p + 8, 8);
        e.type = QStringLiteral("textEntityTypeBold");
        entities.append(e);
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(size - (p - data)));
    TDParse::_containsPublicMention(text);
    if (auto markdown = TDParse::_markdownText(text))
        TDParse::_extractMarkdownTables(markdown->text, markdown->entities);
    const MarkdownTableExtraction tables = TDParse::_extractMarkdownTables(text, entities);
    // Entities are moved or dropped, never added.
    if (tables.entities.size() > entities.size())
        __builtin_trap();
    return 0;
}
