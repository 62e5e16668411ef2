// Which actions the message menu offers, how they are laid out and where the block sits.
#include "chat/conversation/message_menu_actions.h"

#include <gtest/gtest.h>

namespace {

using A = MessageAction;

// The ids are the same in all rows, so the cases differ only in text, fields and direction.
ChatMessage message(QString text, ChatMessageFields fields = {}, bool outgoing = false)
{
    return ChatMessage(1, 0, 7, outgoing, std::move(text), std::move(fields));
}

// An empty reference is enough, because the rows depend on a file being present and not on what it
// holds.
TdFileRef file() { return TdFileRef{}; }

// The run of actions shared by most kinds, in menu order. Rows that put something between them,
// such as playMuted after forward, have to spell the run out.
const QList<A> kTail{A::forward, A::multiSelect, A::pinTodo, A::readLater, A::save};

// Joins the three parts of an expected menu. A row that passes its own end must list remove
// itself, since it replaces the default.
QList<A> with(QList<A> head, QList<A> tail, QList<A> end = {A::remove}) { return head + tail + end; }

} // namespace

// The lists are compared in order, so a row fixes the position of an action as well as its
// presence. "[Image]" and "[Video]" count as placeholders and bring no copy or selectText, while
// the caption "Lake" brings both. A pinned message has unpinTodo in the very place of pinTodo, and
// a call keeps nothing but remove.
TEST(MessageMenuActions, OfferedPerMessageKindAndContext)
{
    const QList<A> textTail = with({A::copy, A::selectText, A::reply}, kTail);
    struct Case {
        const char *name;
        ChatMessage message;
        // An empty context means no translation, no right to edit, not pinned and no special
        // source; a row sets just the flag it is about.
        MessageMenu::Context context;
        QList<A> actions;
    } cases[] = {
        {"call", message("Call", {.isCall = true, .contentType = "messageCall"}), {}, {A::remove}},
        {"text", message("hi", {.contentType = "messageText"}), {}, textTail},
        {"text, translation on",
         message("hi", {.contentType = "messageText"}),
         {.translationEnabled = true},
         with({A::copy, A::selectText, A::translate, A::reply}, kTail)},
        {"photo without caption",
         message("[Image]", {.contentType = "messagePhoto", .image = file()}),
         {},
         with({A::reply}, kTail, {A::saveToDevice, A::remove})},
        {"photo with caption",
         message("Lake", {.contentType = "messagePhoto", .image = file()}),
         {},
         with({A::copy, A::selectText, A::reply}, kTail, {A::saveToDevice, A::remove})},
        {"editable",
         message("hi", {.contentType = "messageText"}, true),
         {.canEdit = true},
         with({A::copy, A::selectText, A::edit, A::reply}, kTail)},
        {"comments",
         message("post", {.contentType = "messageText", .commentCount = 3}),
         {},
         with({A::copy, A::selectText, A::reply, A::replies}, kTail)},
        {"video from a video bubble",
         message("[Video]", {.contentType = "messageVideo", .image = file(), .video = file()}),
         {.source = MessageActionSource::video},
         with({A::reply, A::forward, A::playMuted}, {A::multiSelect, A::pinTodo, A::readLater, A::save},
              {A::saveToDevice, A::remove})},
        {"video from elsewhere",
         message("[Video]", {.contentType = "messageVideo", .video = file()}),
         {},
         with({A::reply}, kTail)},
        {"song",
         message("", {.contentType = "messageAudio", .music = MessageMusic{.file = file()}}),
         {},
         with({A::reply, A::forward, A::addToPlaylist}, {A::multiSelect, A::pinTodo, A::readLater, A::save})},
        {"sticker",
         message("", {.contentType = "messageSticker", .image = file(), .stickerFileId = 5, .stickerSetId = 9}),
         {},
         with({A::reply}, kTail, {A::saveSticker, A::viewStickerSet, A::remove})},
        {"pinned",
         message("", {.contentType = "messageText"}),
         {.isPinned = true},
         with({A::reply}, {A::forward, A::multiSelect, A::unpinTodo, A::readLater, A::save})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageMenu::offeredActions(c.message, c.context), c.actions);
    }
}

// Two ways lead to an edit: the message is one's own, or it is a post in a channel where one may
// send. In the second case the kind still matters: text and a captioned photo pass, a sticker does
// not.
TEST(MessageMenuActions, EditTarget)
{
    struct Case {
        const char *name;
        ChatMessage message;
        bool isChannel;
        // The right to send counts for other people's posts in a channel; in a group it does not
        // open their messages to editing.
        bool canSend;
        bool canEdit;
    } cases[] = {
        {"own text", message("a", {.contentType = "messageText"}, true), false, true, true},
        {"other's text in a group", message("a", {.contentType = "messageText"}), false, true, false},
        {"other admin's post in a channel I post in", message("a", {.contentType = "messageText"}), true, true, true},
        {"captioned photo in that channel", message("a", {.contentType = "messagePhoto"}), true, true, true},
        {"sticker in that channel", message("", {.contentType = "messageSticker"}), true, true, false},
        {"channel I cannot post in", message("a", {.contentType = "messageText"}), true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageMenu::canEditActionTarget(c.message, c.isChannel, c.canSend), c.canEdit);
    }
}

// The widths follow 58 per column plus 20: 4 columns give 232 + 20 = 252, 5 give 290 + 20 = 310.
// Short menus stay in one row, 6 and 8 actions wrap at 4, and from 9 on the rows hold 5, so 14
// actions take three rows.
TEST(MessageMenuActions, GridLayout)
{
    struct Case {
        int count, perRow, width;
    } cases[] = {{1, 1, 78}, {3, 3, 194}, {4, 4, 252}, {6, 4, 252}, {8, 4, 252}, {9, 5, 310}, {14, 5, 310}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(MessageMenu::actionsPerRow(c.count), c.perRow);
        EXPECT_EQ(MessageMenu::menuWidth(c.count), c.width);
    }
}

TEST(MessageMenuActions, BlockPlacement)
{
    // 204 with the reaction bar and without the picker: 48 for the bar, 8 for the gap, 148 for the
    // actions. The expected positions below are built from it.
    const double c = MessageMenu::blockHeight(true, false);
    EXPECT_EQ(c, 48 + 8 + 148);
    EXPECT_EQ(MessageMenu::blockHeight(false, false), 148);
    // With the picker open its own height counts, not the sum of bar and actions.
    EXPECT_EQ(MessageMenu::blockHeight(true, true), 268);
    struct Case {
        const char *name;
        double windowHeight;
        std::optional<QRectF> rect;
        // Below is tried first: 100 + 50 + 8 = 158. At 600 the block would end at 862 of 800, so
        // it goes above, to 388. A bubble from -200 to 1000 leaves neither side free and its
        // centre 400 gives 298. A centre of 750 would give 648, which is held at 800 - 8 - 204 =
        // 588. At a window height of 150 that lower limit turns negative, and the top limit of 8
        // wins.
        double top;
    } cases[] = {
        {"no rectangle: centred", 800, std::nullopt, (800 - c) / 2},
        {"room below", 800, QRectF(0, 100, 300, 50), 158},
        {"near the bottom: above", 800, QRectF(0, 600, 300, 50), 600 - 8 - c},
        {"taller than the window: centred on it", 800, QRectF(0, -200, 300, 1200), 400 - c / 2},
        {"centred but kept within the limits", 800, QRectF(0, 0, 300, 1500), 800 - 8 - c},
        {"window too short: top limit", 150, QRectF(0, 20, 300, 40), 8},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The two zeros stay the same in all rows, so only window height and rectangle move the
        // block.
        EXPECT_DOUBLE_EQ(MessageMenu::blockTop(k.windowHeight, 0, 0, c, k.rect), k.top);
    }
}
