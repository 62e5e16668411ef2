#pragma once

#include "tdlib/chat_message.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

// Every action on a message, in declaration order; the menu offers all but report and
// block, which the delete dialog carries out.
enum class MessageAction {
    copy,
    selectText,
    edit,
    translate,
    reply,
    replies,
    forward,
    report,
    block,
    playMuted,
    addToPlaylist,
    multiSelect,
    pinTodo,
    unpinTodo,
    readLater,
    save,
    saveToDevice,
    saveSticker,
    viewStickerSet,
    remove,
};

// Where the menu was opened from: a video bubble or anything else.
enum class MessageActionSource { normal, video };

namespace MessageMenu {

// Every action, in declaration order.
QList<MessageAction> allActions();
// "MessageAction.<name>" ("MessageAction.delete" for remove), "MessageActionSource.<name>".
QString textForm(MessageAction action);
QString textForm(MessageActionSource source);
// The text selection sheet opens only for a message with text.
inline bool canSelectText(const QString &text) { return !text.isEmpty(); }

// String-table key of the action's label.
QString labelKey(MessageAction action);
// Name of the action's glyph in the app's icon set.
QString iconName(MessageAction action);

// What the menu knows besides the message.
struct Context {
    bool isPinned = false;
    bool canEdit = false;
    bool translationEnabled = false;
    MessageActionSource source = MessageActionSource::normal;
};

// The message has text worth copying (not a media placeholder such as "[Image]").
bool hasCopyableText(const ChatMessage &message);
// Edit is offered: editable in the composer, or a text or captioned post of a channel
// where the user may post.
bool canEditActionTarget(const ChatMessage &message, bool isChannel, bool canSendMessages);
// The offered actions, in order.
QList<MessageAction> offeredActions(const ChatMessage &message, const Context &context);

// Grid layout: n per row for 1..4, 4 for 5..8, 5 from 9 on.
int actionsPerRow(int count);
constexpr int kCellSize = 58;
// Width of the menu surface for that many actions.
int menuWidth(int count);

// The overlay's vertical budget.
constexpr double kReactionBarHeight = 48;
constexpr double kReactionPickerHeight = 268;
constexpr double kMenuHeight = 148;
constexpr double kBlockGap = 8;
// Height of the reaction area plus the menu; the menu is hidden while the picker is open.
double blockHeight(bool showsReactions, bool pickerExpanded);
// Top of the reaction area and menu block for a window of windowHeight with the given
// safe insets, placed below, above or centred on the message's rectangle (or centred in
// the window without one). The top limit wins when the window is too short.
double blockTop(double windowHeight, double topInset, double bottomInset, double blockHeight,
                const std::optional<QRectF> &messageRect);

} // namespace MessageMenu
