// The composer's texts: its light markdown, and a table written by the table editor and read
// back by the message reader. Rows of the table are the input's lines, cells its tabs.
#include "chat/composer/rich_table_draft.h"
#include "chat/composer/rich_text_format.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // Entities cover non-empty ranges inside the text, in order.
    const FormattedTextPayload payload = parseTelegramMarkdown(text);
    qint64 end = 0;
    for (const QJsonValue &value : payload.entities) {
        const QJsonObject entity = value.toObject();
        const qint64 offset = entity.value(QLatin1StringView("offset")).toInteger();
        const qint64 length = entity.value(QLatin1StringView("length")).toInteger();
        if (offset < end || length <= 0 || offset + length > payload.text.size())
            __builtin_trap();
        end = offset + length;
    }
    trimmedText(text);

    // The table comes back with its rows and columns.
    const QStringList lines = text.split(u'\n').mid(0, 8);
    RichTableDraft table;
    int columns = RichTableDraft::kMinColumns;
    for (const QString &line : lines)
        columns = std::max(columns, int(std::min<qsizetype>(line.count(u'\t') + 1, RichTableDraft::kMaxColumns)));
    while (table.columnCount() < columns)
        table.addColumn();
    while (table.columnCount() > columns)
        table.removeColumn();
    while (table.rowCount() < std::max<int>(RichTableDraft::kMinRows, int(lines.size())))
        table.addRow();
    for (int row = 0; row < lines.size(); ++row) {
        const QStringList cells = lines.at(row).split(u'\t');
        for (int column = 0; column < std::min<int>(columns, int(cells.size())); ++column)
            table.setCell(row, column, cells.at(column));
    }
    const MarkdownTableExtraction read = TDParse::_extractMarkdownTables(table.toMarkdown(), {});
    if (read.blocks.size() != 1 || read.blocks.first().rows.size() != table.rowCount())
        __builtin_trap();
    for (const auto &row : read.blocks.first().rows) {
        if (row.size() != table.columnCount())
            __builtin_trap();
    }
    return 0;
}
