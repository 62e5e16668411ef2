/*
 * Builds the reaction object for TDLib requests; a nonzero custom emoji id takes precedence over
 * the emoji text.
 */
#include "message_reaction.h"

QJsonObject MessageReaction::type() const
{
    if (customEmojiId != 0) {
        // Sent as a string because TDLib's JSON carries 64-bit integers as text.
        return {{QStringLiteral("@type"), QStringLiteral("reactionTypeCustomEmoji")},
                {QStringLiteral("custom_emoji_id"), QString::number(customEmojiId)}};
    }
    return {{QStringLiteral("@type"), QStringLiteral("reactionTypeEmoji")},
            {QStringLiteral("emoji"), emoji.value_or(QString())}};
}
