#pragma once

#include "message_text_entity.h"

#include <QList>
#include <QString>
#include <optional>

struct RichMessageTableCell {
    QString text;
    QList<MessageTextEntity> entities;
    bool isHeader = false;

    bool operator==(const RichMessageTableCell &) const = default;
};

// A table (rows not empty) or a formula (rows empty, expression set) of a message.
struct RichMessageBlock {
    QList<QList<RichMessageTableCell>> rows;
    // Source of a mathematical expression.
    std::optional<QString> expression;
    QString caption;
    QList<MessageTextEntity> captionEntities;

    bool isTable() const { return !rows.isEmpty(); }
    bool operator==(const RichMessageBlock &) const = default;
};

// A text with its formatting ranges.
struct ParsedMarkdownText {
    QString text;
    QList<MessageTextEntity> entities;
};

// Result of taking pipe tables out of a text.
struct MarkdownTableExtraction {
    QList<RichMessageBlock> blocks;
    QList<MessageTextEntity> entities;
    QString text;
};
