#pragma once

#include <QString>
#include <memory>

class Preferences;

// How forum groups open: as a chat, or as a topic channel.
enum class TopicGroupDisplayMode { Chat, Channel };

// The mode the user last chose, under "topicGroup.displayMode" ("chat" or "channel").
namespace TopicGroupDisplayPreference {

// Store: the process's unless given.
void set(TopicGroupDisplayMode mode, std::shared_ptr<Preferences> store = nullptr);
// Exactly "chat" gives Chat; any other text, or none, Channel.
TopicGroupDisplayMode load(std::shared_ptr<Preferences> store = nullptr);

inline const QString kKey = QStringLiteral("topicGroup.displayMode");

} // namespace TopicGroupDisplayPreference
