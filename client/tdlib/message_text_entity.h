#pragma once

#include <QString>
#include <optional>

// A formatting range of a text, in UTF-16 code units, with TDLib's entity type name.
struct MessageTextEntity {
    qint64 offset = 0;
    qint64 length = 0;
    // TDLib text entity type name, e.g. textEntityTypeBold.
    QString type;
    std::optional<QString> url;
    std::optional<qint64> userId;
    std::optional<qint64> customEmojiId;
    // Language of a pre-formatted code block.
    std::optional<QString> language;

    bool isBlockQuote() const
    {
        return type == u"textEntityTypeBlockQuote" || type == u"textEntityTypeExpandableBlockQuote";
    }
    bool isExpandableBlockQuote() const { return type == u"textEntityTypeExpandableBlockQuote"; }
    bool isPreBlock() const { return type == u"textEntityTypePre" || type == u"textEntityTypePreCode"; }
    bool isMathematicalExpression() const { return type == u"textEntityTypeMathematicalExpression"; }

    bool operator==(const MessageTextEntity &) const = default;
};

// A custom emoji id used somewhere in a text; it carries no position.
struct CustomEmojiEntity {
    qint64 id = 0;
    bool operator==(const CustomEmojiEntity &) const = default;
};
