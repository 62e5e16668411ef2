/*
 * Decides what the message menu offers and how much room it takes, from the arguments alone and
 * without keeping state. offeredActions builds the list from a message and a Context, whose
 * canEdit the caller works out beforehand with canEditActionTarget. labelKey and iconName then
 * turn an offered value into what the user sees. For layout, the number of actions sets the grid
 * width, and the result of blockHeight is handed to blockTop, which finds a place near the
 * message. The name table is indexed by enum value, so the order of the enum matters here.
 */
#include "message_menu_actions.h"

#include <algorithm>
#include <iterator>

namespace MessageMenu {

namespace {

// Names in declaration order.
constexpr const char *kActionNames[] = {
    "copy",      "selectText", "edit",         "translate",     "reply",          "replies", "forward",
    "report",    "block",      "playMuted",    "addToPlaylist", "multiSelect",    "pinTodo", "unpinTodo",
    "readLater", "save",       "saveToDevice", "saveSticker",   "viewStickerSet", "delete",
};
// Ties the table's length to the enum: 20 names for the values 0 to 19. It holds only while remove
// stays the last enumerator, and it notices a missing name but not two names in swapped places.
static_assert(std::size(kActionNames) == size_t(MessageAction::remove) + 1);

} // namespace

QList<MessageAction> allActions()
{
    QList<MessageAction> out;
    // The bound is inclusive because remove is itself an action. Counting this way needs
    // enumerators without explicit values, so that they run from 0 without gaps.
    for (int i = 0; i <= int(MessageAction::remove); ++i)
        out << MessageAction(i);
    return out;
}

QString textForm(MessageAction action)
{
    // The value is used as an index without a range check, so callers must pass a real enumerator.
    return QStringLiteral("MessageAction.") + QString::fromLatin1(kActionNames[int(action)]);
}

QString textForm(MessageActionSource source)
{
    return QStringLiteral("MessageActionSource.")
        + QString::fromLatin1(source == MessageActionSource::video ? "video" : "normal");
}

QString labelKey(MessageAction action)
{
    // There is no default branch: a value cast from an int outside the enum drops out of the
    // switch and yields an empty key.
    switch (action) {
    case MessageAction::copy:
        return QStringLiteral("messageActionCopy");
    case MessageAction::selectText:
        return QStringLiteral("messageActionSelectText");
    case MessageAction::edit:
        return QStringLiteral("messageActionEdit");
    case MessageAction::translate:
        return QStringLiteral("messageActionTranslate");
    case MessageAction::reply:
        return QStringLiteral("messageActionQuote");
    case MessageAction::replies:
        return QStringLiteral("messageActionReplies");
    case MessageAction::forward:
        return QStringLiteral("messageActionForward");
    case MessageAction::report:
        return QStringLiteral("messageActionReport");
    case MessageAction::block:
        return QStringLiteral("messageActionBlock");
    case MessageAction::playMuted:
        return QStringLiteral("messageActionPlayMuted");
    case MessageAction::addToPlaylist:
        return QStringLiteral("musicPlayerAddToPlaylist");
    case MessageAction::multiSelect:
        return QStringLiteral("messageActionMultiSelect");
    case MessageAction::pinTodo:
        return QStringLiteral("messageActionSetTodo");
    case MessageAction::unpinTodo:
        return QStringLiteral("messageActionUnsetTodo");
    case MessageAction::readLater:
        return QStringLiteral("readLaterAction");
    case MessageAction::save:
        return QStringLiteral("messageActionFavorite");
    case MessageAction::saveToDevice:
        return QStringLiteral("messageActionSaveImage");
    case MessageAction::saveSticker:
        return QStringLiteral("imageEditAdd");
    case MessageAction::viewStickerSet:
        return QStringLiteral("messageActionSticker");
    case MessageAction::remove:
        return QStringLiteral("chatDelete");
    }
    return {};
}

QString iconName(MessageAction action)
{
    switch (action) {
    case MessageAction::copy:
        return QStringLiteral("copy");
    case MessageAction::selectText:
        return QStringLiteral("text");
    case MessageAction::edit:
        return QStringLiteral("edit");
    case MessageAction::translate:
        return QStringLiteral("translate");
    case MessageAction::reply:
        return QStringLiteral("reply");
    case MessageAction::replies:
        return QStringLiteral("comments");
    case MessageAction::forward:
        return QStringLiteral("forward");
    case MessageAction::report:
        return QStringLiteral("report");
    case MessageAction::block:
        return QStringLiteral("block");
    case MessageAction::playMuted:
        return QStringLiteral("mute");
    case MessageAction::addToPlaylist:
        return QStringLiteral("playlist");
    case MessageAction::multiSelect:
        return QStringLiteral("select");
    // Pinning, unpinning and saving share one glyph, so only the label tells them apart in the
    // menu.
    case MessageAction::pinTodo:
    case MessageAction::unpinTodo:
    case MessageAction::save:
        return QStringLiteral("bookmark");
    case MessageAction::readLater:
        return QStringLiteral("clock");
    case MessageAction::saveToDevice:
        return QStringLiteral("download");
    case MessageAction::saveSticker:
        return QStringLiteral("add");
    case MessageAction::viewStickerSet:
        return QStringLiteral("sticker");
    case MessageAction::remove:
        return QStringLiteral("delete");
    }
    return {};
}

bool hasCopyableText(const ChatMessage &message)
{
    // Trimming first makes a text of nothing but spaces or line breaks count as empty.
    const QString trimmed = message.text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Brackets mark a placeholder only on a message that can carry a caption. "[Image]" on such a
    // message is not copyable, while a plain text message reading "[note]" still is.
    if (message.supportsCaptionEdit() && trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return false;
    return true;
}

bool canEditActionTarget(const ChatMessage &message, bool isChannel, bool canSendMessages)
{
    if (message.canEditInComposer())
        return true;
    // Posts in a channel are judged by the right to post there, so this branch can offer Edit
    // where canEditInComposer() said no.
    if (isChannel && canSendMessages)
        return message.isPlainText() || message.supportsCaptionEdit();
    return false;
}

QList<MessageAction> offeredActions(const ChatMessage &message, const Context &context)
{
    using A = MessageAction;
    // A call gets Delete alone and skips the rest of the checks, which leaves a menu of one cell.
    if (message.isCall)
        return {A::remove};
    QList<A> out;
    if (hasCopyableText(message)) {
        out << A::copy << A::selectText;
        if (context.translationEnabled)
            out << A::translate;
    }
    // The flag is taken as given; the caller must have run canEditActionTarget for this same
    // message.
    if (context.canEdit)
        out << A::edit;
    out << A::reply;
    if (message.hasCommentThread || message.commentCount > 0 || message.lastCommentMessageId)
        out << A::replies;
    out << A::forward;
    // Having a video is not enough: the menu must also have been opened from the video bubble.
    if (message.video && context.source == MessageActionSource::video)
        out << A::playMuted;
    if (message.music && message.music->file)
        out << A::addToPlaylist;
    // Exactly one of the two pin actions goes in, chosen by the current pin state, so they never
    // appear together.
    out << A::multiSelect << (context.isPinned ? A::unpinTodo : A::pinTodo) << A::readLater << A::save;
    // Some stickers may also have an image set; this test keeps "save to device" off them.
    const bool isSticker = message.stickerFileId || message.animatedSticker || message.videoSticker;
    if (message.image && !isSticker)
        out << A::saveToDevice;
    if (message.stickerFileId)
        out << A::saveSticker;
    if (message.stickerSetId)
        out << A::viewStickerSet;
    out << A::remove;
    return out;
}

int actionsPerRow(int count)
{
    // Up to four actions fill a single row. An empty list still gives 1, so the grid never has
    // zero columns.
    if (count <= 4)
        return std::max(count, 1);
    return count <= 8 ? 4 : 5;
}

// Six actions give 4 * 58 + 20 = 252, and nine give 5 * 58 + 20 = 310.
int menuWidth(int count) { return actionsPerRow(count) * kCellSize + 20; }

double blockHeight(bool showsReactions, bool pickerExpanded)
{
    // With reactions shown and the picker closed the sum is 48 + 148 + 8 = 204. With the picker
    // open it is 268 alone, since the menu's share and the gap both drop to 0.
    const double reactions = showsReactions ? (pickerExpanded ? kReactionPickerHeight : kReactionBarHeight) : 0;
    const double menu = pickerExpanded ? 0 : kMenuHeight;
    return reactions + menu + (reactions > 0 && menu > 0 ? kBlockGap : 0);
}

double blockTop(double windowHeight, double topInset, double bottomInset, double c, const std::optional<QRectF> &rect)
{
    const double topLimit = topInset + 8;
    // Both limits keep 8 units clear of the insets. The clamp applies the bottom limit first and
    // the top limit last, which is what lets the top win.
    const double bottomLimit = windowHeight - bottomInset - 8;
    // The top limit wins when the block does not fit at all.
    auto clampTop = [&](double top) { return std::max(topLimit, std::min(top, bottomLimit - c)); };
    if (!rect)
        return clampTop((windowHeight - c) / 2);
    // Take a window 800 high without insets and a block of 204, so the limits are 8 and 792. A
    // message ending at 500 puts the block at 508, as 508 + 204 = 712 fits.
    const double below = rect->bottom() + 8;
    if (below + c <= bottomLimit)
        return below;
    // Tried only when there is no room below. In the same window a message from 600 to 700 gives
    // 600 - 8 - 204 = 388, which is not above the top limit of 8.
    const double above = rect->top() - 8 - c;
    if (above >= topLimit)
        return above;
    // A tall message leaves room on neither side, so the block covers its middle. From 100 to 780
    // the centre is 440, and the top becomes 440 - 102 = 338.
    return clampTop(rect->center().y() - c / 2);
}

} // namespace MessageMenu
