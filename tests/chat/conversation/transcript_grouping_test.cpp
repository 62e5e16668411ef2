/*
 * Checks the pure functions that turn a message list into transcript entries and then decide where
 * the view scrolls. Small tables of messages are built by the helpers, grouped with a read state,
 * and compared by entry key and flags. The positioning tests feed plain state structs to the
 * functions for opening, arrivals, scrolling and page keys, with no view involved. The height
 * tests join both halves: the estimates add up the extents of grouped entries, so a change in
 * grouping or separators also shifts the expected offsets.
 */
#include "chat/bubbles/bubble_metrics.h"
#include "chat/conversation/transcript_grouping.h"
#include "chat/conversation/transcript_positioning.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kBase = 1700000000;
// Serves both as the chat id and as the sender of incoming messages.
constexpr qint64 kPeer = 7;
constexpr qint64 kMe = 1;

// A message of the table: id, seconds after the base, and what it is.
struct Given {
    // The tables fill these fields by position, so a new field belongs at the end; one put in
    // between would shift the values of existing rows.
    qint64 id;
    qint64 at;
    qint64 album = 0;
    bool out = false;
    bool service = false;
    QString text = QStringLiteral("hi");
    // A negative value means the sender follows from the direction: kMe for outgoing, kPeer for
    // incoming.
    qint64 sender = -1;
};

// A nonzero album id turns the message into an 800 by 600 photo whose file id equals the message
// id; otherwise it is a text message. The text is passed on in both cases.
ChatMessagePtr make(const Given &s)
{
    ChatMessageFields f;
    f.isService = s.service;
    f.senderId = s.sender >= 0 ? s.sender : (s.out ? kMe : kPeer);
    f.mediaAlbumId = s.album;
    if (s.album) {
        f.contentType = QStringLiteral("messagePhoto");
        f.image = TdFileRef{};
        f.image->id = int(s.id);
        f.imageWidth = 800;
        f.imageHeight = 600;
    } else {
        f.contentType = QStringLiteral("messageText");
    }
    return std::make_shared<ChatMessage>(kPeer, kBase + s.at, s.id, s.out, s.text, f);
}

QList<ChatMessagePtr> list(std::initializer_list<Given> specs)
{
    QList<ChatMessagePtr> out;
    for (const Given &s : specs)
        out << make(s);
    return out;
}

// Reduces entries to their keys, which name the kind and the message ids, so one comparison covers
// both the splitting and the order.
QStringList keys(const QList<TranscriptEntry> &entries)
{
    QStringList k;
    for (const TranscriptEntry &e : entries)
        k << e.key();
    return k;
}

} // namespace

TEST(TranscriptGrouping, AlbumsJoinOnlyWhileEveryConditionHolds)
{
    struct Case {
        const char *name;
        QList<ChatMessagePtr> messages;
        // Holds the unread count, then the id of the last read incoming message: {2, 1} means two
        // unread after message 1.
        TranscriptReadState read;
        QStringList keys;
    };
    const QList<Case> cases = {
        {"300 s apart: one album", list({{1, 0, 5}, {2, 300, 5}}), {}, {"album-1-2"}},
        {"301 s apart: two entries", list({{1, 0, 5}, {2, 301, 5}}), {}, {"message-1", "message-2"}},
        {"other album id", list({{1, 0, 5}, {2, 1, 6}}), {}, {"message-1", "message-2"}},
        {"other sender", list({{1, 0, 5}, {2, 1, 5, false, false, "hi", 9}}), {}, {"message-1", "message-2"}},
        {"other direction", list({{1, 0, 5}, {2, 1, 5, true}}), {}, {"message-1", "message-2"}},
        {"service part", list({{1, 0, 5}, {2, 1, 5, false, true}}), {}, {"message-1", "message-2"}},
        {"album id 0", list({{1, 0, 5}, {2, 1, 0}}), {}, {"message-1", "message-2"}},
        {"three parts", list({{1, 0, 5}, {2, 1, 5}, {3, 2, 5}, {4, 3}}), {}, {"album-1-2-3", "message-4"}},
        // The first unread part splits the album, the divider between the parts.
        {"unread inside", list({{1, 0, 5}, {2, 1, 5}, {3, 2, 5}}), {2, 1}, {"message-1", "album-2-3"}},
    };
    for (const Case &c : cases) {
        const QList<TranscriptEntry> entries = TranscriptGrouping::group(c.messages, c.read);
        EXPECT_EQ(keys(entries), c.keys) << c.name;
    }
    // Relies on the unread case staying last in the table; a row appended after it would change
    // what is checked here.
    const QList<TranscriptEntry> split = TranscriptGrouping::group(cases.last().messages, {2, 1});
    EXPECT_FALSE(split.at(0).unreadDivider);
    EXPECT_TRUE(split.at(1).unreadDivider);
    EXPECT_EQ(split.at(1).index, 1);
}

TEST(TranscriptGrouping, DividerSeparatorsAndRepeatTail)
{
    // The gaps are 60, 60, 380 and 60 seconds, so only message 4 is far enough from its
    // predecessor to get a date separator besides the first.
    const auto messages = list({{1, 0, 0, true}, {2, 60}, {3, 120}, {4, 500}, {5, 560, 0, true}});
    // Unread from 2: the divider stands before the first unread incoming message only.
    auto entries = TranscriptGrouping::group(messages, {3, 1});
    QList<bool> dividers, dates;
    for (const TranscriptEntry &e : entries) {
        dividers << e.unreadDivider;
        dates << e.dateSeparator;
    }
    EXPECT_EQ(dividers, (QList<bool>{false, true, false, false, false}));
    // The first entry always, then more than 300 s after the previous message.
    EXPECT_EQ(dates, (QList<bool>{true, false, false, true, false}));
    // Read: no divider at all.
    entries = TranscriptGrouping::group(messages, {0, 1});
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const TranscriptEntry &e) { return e.unreadDivider; }));
    // Consecutive messages of one sender are grouped, not across a date separator.
    EXPECT_FALSE(entries.at(1).groupedWithPrevious);
    EXPECT_TRUE(entries.at(2).groupedWithPrevious);
    EXPECT_FALSE(entries.at(3).groupedWithPrevious);

    struct Tail {
        const char *name;
        QList<ChatMessagePtr> messages;
        int index;
        bool repeat;
    };
    // A repeat needs the newest message and the one before it to have the same text after
    // trimming. Two blank texts are equal too but do not count, nor does a service message as the
    // earlier one.
    const QList<Tail> tails = {
        {"same trimmed text", list({{1, 0, 0, false, false, " again "}, {2, 1, 0, false, false, "again"}}), 1, true},
        {"not the newest", list({{1, 0, 0, false, false, "x"}, {2, 1, 0, false, false, "x"}, {3, 2}}), 1, false},
        {"empty text", list({{1, 0, 0, false, false, " "}, {2, 1, 0, false, false, ""}}), 1, false},
        {"service", list({{1, 0, 0, false, true, "x"}, {2, 1, 0, false, false, "x"}}), 1, false},
        {"first message", list({{1, 0, 0, false, false, "x"}}), 0, false},
        {"different text", list({{1, 0, 0, false, false, "x"}, {2, 1, 0, false, false, "y"}}), 1, false},
    };
    for (const Tail &t : tails)
        EXPECT_EQ(TranscriptGrouping::isRepeatTail(t.index, t.messages), t.repeat) << t.name;
}

using namespace TranscriptPositioning;

TEST(TranscriptPositioning, OpeningTargets)
{
    // A target is a kind, a message id and the share of the viewport height to leave above that
    // message; the last two are 0 where no message is aimed at.
    struct Case {
        const char *name;
        OpenState state;
        OpenTarget target;
    };
    OpenState unread;
    unread.unreadCount = 3;
    unread.firstUnreadId = 40;
    unread.boundaryLoaded = true;
    unread.lastReadInboxId = 39;
    // Copies the finished unread state and takes away only the boundary, so opening falls back to
    // the last read message, 39, and places it lower, at 0.3.
    OpenState boundaryMissing = unread;
    boundaryMissing.firstUnreadId.reset();
    boundaryMissing.boundaryLoaded = false;
    // Sets three competing wishes at once to show their rank: the focused message wins over both
    // open-at-latest and the snapshot.
    OpenState focusAtLatest;
    focusAtLatest.focusMessageId = 12;
    focusAtLatest.openAtLatest = true;
    focusAtLatest.hasSnapshot = true;
    OpenState detachedAtDivider = unread;
    detachedAtDivider.detached = true;
    // Differs from boundaryMissing by this flag alone, which turns a jump to message 39 into
    // staying put.
    OpenState detached = boundaryMissing;
    detached.detached = true;
    OpenState readDetached;
    readDetached.detached = true;
    readDetached.lastReadInboxId = 90;
    OpenState snapshot;
    snapshot.hasSnapshot = true;
    OpenState snapshotAtLatest = snapshot;
    snapshotAtLatest.openAtLatest = true;
    const QList<Case> cases = {
        {"nothing unread", {}, {OpenTarget::Bottom, 0, 0}},
        {"first unread at 12 %", unread, {OpenTarget::UnreadDivider, 40, 0.12}},
        {"last read at 30 %", boundaryMissing, {OpenTarget::Message, 39, 0.3}},
        {"focus beats open-at-latest", focusAtLatest, {OpenTarget::Message, 12, 0.3}},
        {"detached window stays", detached, {OpenTarget::Stay, 0, 0}},
        {"detached around the last read: the divider", detachedAtDivider, {OpenTarget::UnreadDivider, 40, 0.12}},
        {"read chat around its last read: the latest", readDetached, {OpenTarget::Latest, 0, 0}},
        {"snapshot of this run", snapshot, {OpenTarget::Snapshot, 0, 0}},
        {"open-at-latest ignores the snapshot", snapshotAtLatest, {OpenTarget::Bottom, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(openTarget(c.state), c.target) << c.name;
}

TEST(TranscriptPositioning, ArrivalsFollowOnlyAtTheBottom)
{
    Arrival base;
    base.initialLoadSeen = true;
    base.newestArrived = true;
    // Geometry is the offset, the largest offset and the viewport height, so 1000 of 1000 is the
    // very bottom.
    base.geometry = {1000, 1000, 600};
    struct Case {
        const char *name;
        // Each case changes a copy of the base state, so a row shows the effect of just the fields
        // it touches.
        std::function<void(Arrival &)> change;
        ArrivalAction action;
    };
    // The bottom has a tolerance of 72: 1000 - 928 = 72 still follows, 1000 - 927 = 73 counts the
    // message as below. An own message scrolls down from any distance, and in a detached window it
    // returns to the latest. Service messages far up are not counted.
    const QList<Case> cases = {
        {"at the bottom", [](Arrival &) {}, ArrivalAction::ScrollToBottom},
        {"72 px up", [](Arrival &a) { a.geometry.offset = 928; }, ArrivalAction::ScrollToBottom},
        {"73 px up", [](Arrival &a) { a.geometry.offset = 927; }, ArrivalAction::CountBelow},
        {"while dragging", [](Arrival &a) { a.userScrolling = true; }, ArrivalAction::None},
        {"own message, far up",
         [](Arrival &a) {
             a.newestOutgoing = true;
             a.geometry.offset = 0;
         },
         ArrivalAction::ScrollToBottom},
        {"own message, detached",
         [](Arrival &a) {
             a.newestOutgoing = true;
             a.detached = true;
         },
         ArrivalAction::ReturnToLatest},
        {"service, far up",
         [](Arrival &a) {
             a.newestService = true;
             a.geometry.offset = 0;
         },
         ArrivalAction::None},
        {"older page", [](Arrival &a) { a.newestArrived = false; }, ArrivalAction::None},
        {"before the first position", [](Arrival &a) { a.initialLoadSeen = false; }, ArrivalAction::None},
        {"while a page restores its top",
         [](Arrival &a) {
             a.restoringTop = true;
             a.geometry.offset = 0;
         },
         ArrivalAction::None},
    };
    for (const Case &c : cases) {
        Arrival a = base;
        c.change(a);
        EXPECT_EQ(onArrival(a), c.action) << c.name;
    }
}

TEST(TranscriptPositioning, ScrollReactions)
{
    struct Case {
        const char *name;
        Scroll scroll;
        ScrollReaction reaction;
    };
    // The offset is measured from the top, so small values are near the oldest loaded message.
    auto at = [](double offset, bool userUp) {
        Scroll s;
        s.geometry = {offset, 3000, 600};
        s.userScrollingUp = userUp;
        return s;
    };
    // Loading needs both an offset under 500 and the user moving up. The jump to 10 is well inside
    // the range and still loads nothing.
    const QList<Case> cases = {
        {"499 px from the top loads", at(499, true), {true}},
        {"500 px does not", at(500, true), {false}},
        {"a program jump does not", at(10, false), {false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(onScroll(c.scroll), c.reaction) << c.name;
}

TEST(TranscriptPositioning, PageKeysStayInTheLoadedWindow)
{
    // A page is 0.85 of the viewport, here 340: up gives 1000 - 340 = 660, down would give 1340
    // and stops at the largest offset, 1200. From 100, a page up would be -240 and stops at 0.
    const Geometry g{1000, 1200, 400};
    EXPECT_DOUBLE_EQ(pageTarget(PageKind::PageUp, g), 660);
    EXPECT_DOUBLE_EQ(pageTarget(PageKind::PageDown, g), 1200);
    EXPECT_DOUBLE_EQ(pageTarget(PageKind::Home, g), 0);
    EXPECT_DOUBLE_EQ(pageTarget(PageKind::End, g), 1200);
    EXPECT_DOUBLE_EQ(pageTarget(PageKind::PageUp, {100, 1200, 400}), 0);
    EXPECT_EQ(pageDurationMs(PageKind::PageDown), 180);
    EXPECT_EQ(pageDurationMs(PageKind::End), 220);
}

TEST(TranscriptPositioning, HeightEstimates)
{
    // The context is the width and whether the chat is a group, where incoming messages get a name
    // line.
    const EstimateContext wide{1000, false};
    auto text = [](int length, bool out = true) {
        ChatMessageFields f;
        f.contentType = QStringLiteral("messageText");
        return ChatMessage(1, kBase, 1, out, QString(length, u'a'), f);
    };
    // 34 characters a line, 12 lines clamped to 8.
    EXPECT_DOUBLE_EQ(messageExtent(text(400), wide), 206);
    // Empty text still takes one line: 30 around the text and 22 for the line. The 206 above is 30
    // + 8 * 22.
    EXPECT_DOUBLE_EQ(messageExtent(text(0), wide), 52);
    // Name line in a group; a reply and a button row.
    ChatMessage replied = text(10, false);
    replied.replyToMessageId = 4;
    // A row without buttons is enough, as the estimate counts rows and not what is in them.
    replied.buttonRows.append(QList<MessageButton>{});
    EXPECT_DOUBLE_EQ(messageExtent(replied, {1000, true}), 18 + 30 + 42 + 22 + 38);

    ChatMessageFields photo;
    photo.contentType = QStringLiteral("messagePhoto");
    photo.image = TdFileRef{};
    ChatMessage square(1, kBase, 1, false, QString(), photo);
    square.imageWidth = 100;
    square.imageHeight = 100;
    const double media = chatMediaMaxWidth(1000);
    // A square is as tall as it is wide, so its height is the width limit, capped by the height
    // limit, plus 16. Taking both from the bubble metrics keeps this in step with them.
    EXPECT_DOUBLE_EQ(messageExtent(square, wide), std::min(media, chatMediaMaxHeight(media)) + 16);
    ChatMessage unknown(1, kBase, 1, false, QString(), photo);
    // With no image size set, a fixed height of 180 stands in, with the same 16 added; the sticker
    // below gets 180 without it.
    EXPECT_DOUBLE_EQ(messageExtent(unknown, wide), 180 + 16);
    ChatMessageFields sticker;
    sticker.animatedSticker = TdFileRef{};
    EXPECT_DOUBLE_EQ(messageExtent(ChatMessage(1, kBase, 1, false, QString(), sticker), wide), 180);
    ChatMessageFields dice;
    dice.diceEmoji = QStringLiteral("🎲");
    EXPECT_DOUBLE_EQ(messageExtent(ChatMessage(1, kBase, 1, false, QString(), dice), wide), 94);
    ChatMessageFields call;
    call.isCall = true;
    EXPECT_DOUBLE_EQ(messageExtent(ChatMessage(1, kBase, 1, false, QString(), call), wide), 78);

    // Entries: divider 33, date 34, service 38.
    const auto messages = list({{1, 0, 0, false, true}, {2, 10}, {3, 20}});
    const auto entries = TranscriptGrouping::group(messages, {2, 1});
    EXPECT_DOUBLE_EQ(entryExtent(entries.at(0), wide), 34 + 38);
    EXPECT_DOUBLE_EQ(entryExtent(entries.at(1), wide), 33 + 52);
    // 16 for the whole list, 34 + 38 = 72 for the service entry with its date, 33 + 52 = 85 for
    // the one with the divider, and 52 for the last.
    EXPECT_DOUBLE_EQ(transcriptExtent(entries, wide), 16 + 72 + 85 + 52);
}

TEST(TranscriptPositioning, EstimatedOffsetScalesToTheRealExtent)
{
    const EstimateContext wide{1000, false};
    const auto entries = TranscriptGrouping::group(list({{1, 0}, {2, 10}, {3, 20}, {4, 30}}), {});
    // total 16 + 86 + 3 * 52 = 258; the top of message 3: 8 + 86 + 52 = 146.
    const Geometry g{0, 258 - 100, 100};
    EXPECT_DOUBLE_EQ(*estimateMessageOffset(entries, 3, 0, false, g, wide), 146);
    EXPECT_DOUBLE_EQ(*estimateMessageOffset(entries, 3, 0.3, false, g, wide), 116);
    // Twice the real extent: the offset doubles, then is clamped.
    const Geometry doubled{0, 2 * 158, 100};
    // The scale compares largest offsets: 316 / (258 - 100) = 2, so 146 becomes 292, still below
    // 316.
    EXPECT_DOUBLE_EQ(*estimateMessageOffset(entries, 3, 0, false, doubled, wide), 292);
    // The first entry starts at 8, above its date separator, and 8 - 30 is raised to 0.
    EXPECT_DOUBLE_EQ(*estimateMessageOffset(entries, 1, 0.3, false, g, wide), 0);
    // An id that is in no entry gives no value, and so does an empty list, so callers have to
    // check before using the offset.
    EXPECT_FALSE(estimateMessageOffset(entries, 99, 0.3, false, g, wide));
    EXPECT_FALSE(estimateMessageOffset({}, 1, 0.3, false, g, wide));
}
