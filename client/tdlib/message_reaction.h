#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One reaction chip of a message.
struct MessageReaction {
    std::optional<QString> emoji;
    // 0 = none.
    qint64 customEmojiId = 0;
    qint64 totalCount = 0;
    // The current user chose it.
    bool isChosen = false;

    // The reaction as TDLib expects it in requests.
    QJsonObject type() const;

    bool operator==(const MessageReaction &) const = default;
};
