#pragma once

#include <QtGlobal>

class WorldBuilder;

namespace world {
// A bot whose chat holds web-app buttons, a reply keyboard and links into the app.
constexpr qint64 kArcadeBot = 100041;
constexpr qint64 kArcadeBotChat = kArcadeBot;
} // namespace world

// The arcade bot's chat (world::kArcadeBotChat, text only): an inline keyboard with a web-app
// and a link button, a reply keyboard with a web-app and a text button, and a message with a
// web-app link and a public channel link.
void addArcadeBot(WorldBuilder &b);
