#pragma once

#include <QString>
#include <optional>

// One folder tab of the chat list; replaced as a whole on every change.
struct ChatFilterOption {
    // A string key (the All tab) or a finished text; screens pass it through the string lookup.
    QString title;
    // None for the All tab.
    std::optional<int> folderId;
    int unreadChatCount = 0;
    int unreadMessageCount = 0;

    bool operator==(const ChatFilterOption &) const = default;
};
