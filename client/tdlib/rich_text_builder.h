#pragma once

#include "message_text_entity.h"
#include "rich_blocks.h"

#include <QList>
#include <QString>
#include <optional>

// Growing text with formatting ranges, positions in UTF-16 code units.
class RichTextBuilder {
public:
    QString buffer;
    QList<MessageTextEntity> entities;

    void write(const QString &value) { buffer += value; }
    qint64 length() const { return buffer.size(); }

    // "\n" unless empty or already ending with one.
    void lineBreak()
    {
        if (!buffer.isEmpty() && !buffer.endsWith(u'\n'))
            buffer += u'\n';
    }

    // Ends the buffer with an empty line unless it is empty.
    void blankLine()
    {
        if (buffer.isEmpty() || buffer.endsWith(QStringLiteral("\n\n")))
            return;
        buffer += buffer.endsWith(u'\n') ? QStringLiteral("\n") : QStringLiteral("\n\n");
    }

    // An entity from start to the current end, when the buffer grew past start.
    void entity(qint64 start, const QString &type, std::optional<qint64> customEmojiId = std::nullopt,
                std::optional<QString> language = std::nullopt, std::optional<QString> url = std::nullopt,
                std::optional<qint64> userId = std::nullopt)
    {
        if (length() <= start)
            return;
        MessageTextEntity e;
        e.offset = start;
        e.length = length() - start;
        e.type = type;
        e.url = std::move(url);
        e.userId = userId;
        e.customEmojiId = customEmojiId;
        e.language = std::move(language);
        entities.append(std::move(e));
    }

    ParsedMarkdownText result() const { return {buffer, entities}; }
};
