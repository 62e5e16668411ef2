/*
 * Checks the values a message bubble is drawn from, without drawing anything. The first tests call
 * free functions that turn message data into gaps, picture sizes, floating meta, button rows, call
 * lines and quote colours, mostly through case tables. The last one builds whole
 * MessageBubbleModel objects, reads their content parts, and watches their signals while it
 * triggers actions. Messages are shared pointers, so a change made through a model can be read
 * back from the message, and a message reused between cases would carry its changes along.
 */
#include "chat/bubbles/bubble_blocks.h"
#include "chat/bubbles/message_bubble_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace BubbleBlocks;

namespace {

// Chat 10, the date and message id 7 are the same for each message made here, so tests must not
// tell messages apart by id.
ChatMessagePtr make(bool outgoing, ChatMessageFields fields = {}, const QString &text = QString())
{
    return std::make_shared<ChatMessage>(10, 1700000000, 7, outgoing, text, std::move(fields));
}

RichMessageTableCell cell(const char *text, bool header = false) { return {QString::fromUtf8(text), {}, header}; }

} // namespace

TEST(BubbleBlocks, RichBlocksKeepTheirGapsAndPadShortRows)
{
    // The third block has its expression set to an empty string, which is a formula with nothing
    // to draw. The table's second row is two cells short of the first.
    RichMessageBlock math1, math2, nothing, table;
    math1.expression = QStringLiteral("a^2");
    math2.expression = QStringLiteral("b^2");
    nothing.expression = QString();
    table.rows = {{cell("x"), cell("y"), cell("z")}, {cell("only", true)}};
    const auto blocks = richBlocks({math1, math2, nothing, math1, table});
    // One result comes back for each input block, including the one that draws nothing, so the
    // indexes below match the input order.
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_EQ(blocks[0].gapBefore, 0);
    EXPECT_EQ(blocks[1].gapBefore, 8);
    // A block that draws nothing still takes its gap: the next formula is 16 below.
    EXPECT_EQ(blocks[2].kind, RichBlock::Nothing);
    // Both gaps are 8. Dropping the empty block would pull the next formula up by 8.
    EXPECT_EQ(blocks[2].gapBefore + blocks[3].gapBefore, 16);

    const RichBlock &t = blocks[4];
    ASSERT_EQ(t.kind, RichBlock::Table);
    // The longest row sets the column count. The one-cell row is padded to three with fillers,
    // which take no header fill even though the real cell beside them is a header.
    EXPECT_EQ(t.columns, 3);
    ASSERT_EQ(t.rows[1].size(), 3);
    // The first row takes the header fill without header flags, and keeps the body text size.
    EXPECT_TRUE(t.rows[0][0].headerFill);
    EXPECT_FALSE(t.rows[0][0].headerText);
    EXPECT_TRUE(t.rows[1][0].headerFill && t.rows[1][0].headerText);
    EXPECT_TRUE(t.rows[1][1].filler && !t.rows[1][1].headerFill && t.rows[1][1].isEmpty());
    EXPECT_TRUE(t.rows[1][2].filler);

    // Rows that are all empty: a table of no columns.
    RichMessageBlock empty;
    // Two rows without cells still make a table block, so code that reads its columns must cope
    // with zero.
    empty.rows = {{}, {}};
    const auto none = richBlocks({empty});
    EXPECT_EQ(none[0].kind, RichBlock::Table);
    EXPECT_EQ(none[0].columns, 0);
}

TEST(BubbleBlocks, PreviewPicturesKeepTheirShapeWithinTheLimits)
{
    struct Case {
        const char *name;
        QString type;
        bool large;
        std::optional<qint64> w, h;
        double card;
        QSizeF expected;
    };
    // The picture is scaled by the tighter of a width and a height limit. For a small preview
    // these are 210 and 120: 1000 x 500 scales by 0.21 to 210 x 105, and 500 x 1000 by 0.12 to 60
    // x 120. A large one may take the card's 300 and a height of 180, so the tall picture becomes
    // 90 x 180. If either side is missing or zero, fixed heights of 140 and 96 are used, and a
    // card narrower than 210 also caps the small width.
    const QList<Case> cases = {
        {"photo preview, wide", QStringLiteral("linkPreviewTypePhoto"), false, 1000, 500, 300, {300, 150}},
        {"small article, wide", QStringLiteral("linkPreviewTypeArticle"), false, 1000, 500, 300, {210, 105}},
        {"small article, tall", QStringLiteral("linkPreviewTypeArticle"), false, 500, 1000, 300, {60, 120}},
        {"large flag, tall", QStringLiteral("linkPreviewTypeArticle"), true, 500, 1000, 300, {90, 180}},
        {"large without size",
         QStringLiteral("linkPreviewTypeArticle"),
         true,
         std::nullopt,
         std::nullopt,
         300,
         {300, 140}},
        {"small without size", QString(), false, std::nullopt, 300, 300, {210, 96}},
        {"small in a narrow card", QString(), false, 0, 0, 180, {180, 96}},
    };
    for (const auto &c : cases) {
        MessageLinkPreview p;
        p.type = c.type;
        p.showLargeMedia = c.large;
        // A preview without an image has no size at all, as the bare one at the end shows, so each
        // case needs some file here.
        p.image = TdFileRef{5};
        p.imageWidth = c.w;
        p.imageHeight = c.h;
        const auto size = linkPreviewImageSize(p, c.card);
        ASSERT_TRUE(size) << c.name;
        EXPECT_NEAR(size->width(), c.expected.width(), 1e-9) << c.name;
        EXPECT_NEAR(size->height(), c.expected.height(), 1e-9) << c.name;
    }
    MessageLinkPreview bare;
    EXPECT_FALSE(linkPreviewImageSize(bare, 300));
}

TEST(BubbleBlocks, FloatingMetaByContent)
{
    struct Case {
        const char *name;
        ChatMessagePtr message;
        bool setting;
        bool reactions;
        FloatingMeta expected;
    };
    // Each call makes a new message. The loop adds reactions to the message it is given, so a
    // shared one would carry them into the cases that expect none.
    auto sticker = [] { return make(false, {.image = TdFileRef{1}, .stickerFileId = qint64(9)}); };
    auto file = [] { return make(false, {.document = MessageDocument{QStringLiteral("a.txt")}}); };
    // Expected values are wraps, bottomPadding, chips, meta and pill, in that order. Reactions
    // bring the chips and the padding of 30, while the setting governs the meta, so a file card
    // with the meta off still wraps when it has reactions. The sticker is the one kind here that
    // gets the pill. Text, photos and videos leave everything at its default, even with reactions.
    const QList<Case> cases = {
        {"sticker with reactions", sticker(), true, true, {true, 30, true, true, true}},
        {"sticker", sticker(), true, false, {true, 0, false, true, true}},
        {"file card with reactions", file(), true, true, {true, 30, true, true, false}},
        {"file card, meta off, reactions", file(), false, true, {true, 30, true, false, false}},
        {"file card, meta off", file(), false, false, {}},
        {"call", make(false, {.isCall = true}), true, false, {true, 0, false, true, false}},
        {"text", make(false), true, true, {}},
        {"checklist counts as text", make(false, {.checklist = MessageChecklist{}}), true, true, {}},
        {"photo draws its own", make(false, {.image = TdFileRef{1}}), true, true, {}},
        {"video draws its own", make(false, {.video = TdFileRef{2}}), true, true, {}},
    };
    for (const auto &c : cases) {
        if (c.reactions)
            c.message->reactions = {MessageReaction{QStringLiteral("👍"), 0, 1, false}};
        const FloatingMeta f = floatingMeta(*c.message, c.setting);
        EXPECT_EQ(f.wraps, c.expected.wraps) << c.name;
        EXPECT_EQ(f.bottomPadding, c.expected.bottomPadding) << c.name;
        EXPECT_EQ(f.chips, c.expected.chips) << c.name;
        EXPECT_EQ(f.meta, c.expected.meta) << c.name;
        EXPECT_EQ(f.pill, c.expected.pill) << c.name;
    }
}

TEST(BubbleBlocks, InlineKeyboardRowsAndLinkLikeButtons)
{
    auto button = [](const char *type, std::optional<QString> url = {}) {
        MessageButton b;
        b.text = QStringLiteral("b");
        b.type = QString::fromLatin1(type);
        b.url = std::move(url);
        return b;
    };
    struct Case {
        MessageButton button;
        bool linkLike;
    };
    // A button can be link-like by its type or by what it carries: these have no telling type, but
    // a filled copyText or query is enough.
    MessageButton copy = button("");
    copy.copyText = QStringLiteral("code");
    MessageButton emptyCopy = button("inlineKeyboardButtonTypeCallback");
    // Present but empty, which must not count. The same goes for the empty url in the table below.
    emptyCopy.copyText = QString();
    MessageButton query = button("");
    query.query = QStringLiteral("q");
    const QList<Case> cases = {
        {button("inlineKeyboardButtonTypeUrl"), true},
        {button("inlineKeyboardButtonTypeLoginUrl"), true},
        {button("inlineKeyboardButtonTypeSwitchInline"), true},
        {button("inlineKeyboardButtonTypeSwitchInlineChosenChats"), true},
        {button("inlineKeyboardButtonTypeCopyText"), true},
        {button("inlineKeyboardButtonTypeUser"), true},
        {button("inlineKeyboardButtonTypeWebApp"), true},
        {button("inlineKeyboardButtonTypeCallback", QStringLiteral("https://example.org")), true},
        {copy, true},
        {query, true},
        {button("inlineKeyboardButtonTypeCallback"), false},
        {button("inlineKeyboardButtonTypeCallbackGame"), false},
        {button("inlineKeyboardButtonTypeBuy"), false},
        {button("", QString()), false},
        {emptyCopy, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isLinkLikeInlineButton(c.button), c.linkLike) << c.button.type.toStdString();

    MessageButton keyboard = button("keyboardButtonTypeText");
    keyboard.isKeyboardButton = true;
    // Reply-keyboard buttons are filtered out first and rows left empty are dropped after that.
    // The first row loses its sole button, the second keeps two of three, and the third was empty
    // from the start, so one row remains.
    const MessageButtonRows rows = inlineButtonRows({{keyboard}, {button("a"), keyboard, button("b")}, {}});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].size(), 2);
    EXPECT_TRUE(inlineButtonRows({{keyboard}}).isEmpty());
    // The comment row needs both the flag and a count above zero.
    EXPECT_FALSE(showsCommentRow(true, 0));
    EXPECT_FALSE(showsCommentRow(false, 5));
    EXPECT_TRUE(showsCommentRow(true, 1));
}

TEST(BubbleBlocks, CallLines)
{
    // Hours appear once there is a full one: 3725 = 3600 + 2 * 60 + 5. Negative durations count as
    // zero.
    EXPECT_EQ(formatCallDuration(65), u"01:05");
    EXPECT_EQ(formatCallDuration(3725), u"01:02:05");
    EXPECT_EQ(formatCallDuration(-4), u"00:00");
    struct Case {
        qint64 duration;
        const char *reason;
        bool ownSide;
        const char *text;
        bool alarm;
    };
    // A positive duration wins over the discard reason, so 59 seconds marked as missed is still a
    // finished call. Without a duration the side decides the wording, and the alarm is raised just
    // for the side that missed or declined the call. An absent reason reads as canceled.
    const QList<Case> cases = {
        {59, "callDiscardReasonMissed", false, "Call duration 00:59", false},
        {3600, nullptr, true, "Call duration 01:00:00", false},
        {0, "callDiscardReasonMissed", true, "No answer", false},
        {0, "callDiscardReasonMissed", false, "Missed", true},
        {0, "callDiscardReasonDeclined", true, "Declined by the other person", false},
        {0, "callDiscardReasonDeclined", false, "Declined", true},
        {0, "callDiscardReasonHungUp", false, "Canceled", false},
        {0, nullptr, false, "Canceled", false},
    };
    for (const auto &c : cases) {
        auto m = make(c.ownSide, {.isCall = true, .callDuration = c.duration});
        if (c.reason)
            m->callDiscardReason = QString::fromLatin1(c.reason);
        const CallLine line = callLine(*m, c.ownSide);
        EXPECT_EQ(line.text, QString::fromLatin1(c.text));
        EXPECT_EQ(line.alarm, c.alarm) << c.text;
    }
}

TEST(BubbleBlocks, ReplyQuoteFillMovesTowardsTheThemeExtreme)
{
    // Each colour channel moves a tenth of the way to white in the dark theme, 0.2 + 0.1 * 0.8 =
    // 0.28, and to black in the light one, 0.6 * 0.9 = 0.54. The alpha rises from 0.5 to 0.55 in
    // both.
    const QColor fill = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    const QColor dark = replyQuoteBackground(fill, true);
    EXPECT_NEAR(dark.redF(), 0.28, 1e-3);
    EXPECT_NEAR(dark.alphaF(), 0.55, 1e-3);
    const QColor light = replyQuoteBackground(fill, false);
    EXPECT_NEAR(light.blueF(), 0.54, 1e-3);
    EXPECT_NEAR(light.alphaF(), 0.55, 1e-3);
}

TEST(BubbleBlocks, CardValuesOfTheBubble)
{
    BubbleContext context;
    // A file whose text is only its name has no caption; an incoming one never shows the
    // upload glyph.
    auto named = make(false, {.document = MessageDocument{QStringLiteral("route.gpx"), 2048}, .isSending = true},
                      QStringLiteral("route.gpx"));
    auto file = MessageBubbleModel::build(named, context);
    EXPECT_FALSE(file->contentAs<BubbleFilePart>()->hasCaption());
    EXPECT_FALSE(file->contentAs<BubbleFilePart>()->uploading());
    EXPECT_EQ(file->contentAs<BubbleFilePart>()->fileExtension(), u"GPX");
    auto captioned = MessageBubbleModel::build(
        make(true, {.document = MessageDocument{QStringLiteral("map.pdf")}, .isSending = true},
             QStringLiteral("For Saturday")),
        context);
    EXPECT_TRUE(captioned->contentAs<BubbleFilePart>()->hasCaption());
    EXPECT_TRUE(captioned->contentAs<BubbleFilePart>()->uploading());
    EXPECT_FALSE(captioned->textBlocks().isEmpty());

    // Locations: "Location" without a venue title, no address line for an empty one.
    auto place
        = MessageBubbleModel::build(make(false, {.location = MessageLocation{1, 2, QString(), QString()}}), context);
    EXPECT_EQ(place->contentAs<BubbleLocationPart>()->title(), u"Location");
    EXPECT_TRUE(place->contentAs<BubbleLocationPart>()->address().isEmpty());
    QSignalSpy located(place.get(), &MessageBubbleModel::locationRequested);
    place->openLocation();
    EXPECT_EQ(located.count(), 1);

    // Checklist marking: a flip in place and its report, none when marking is off or the
    // index is out of range.
    MessageChecklist list;
    // Ids start at 4 so that a report carrying the index instead of the task id would be noticed.
    list.tasks = {{4, QStringLiteral("a"), false}, {5, QStringLiteral("b"), true}, {6, QStringLiteral("c"), false}};
    auto message = make(false, {.checklist = list});
    auto card = MessageBubbleModel::build(message, context);
    const auto *checklist = card->contentAs<BubbleChecklistPart>();
    EXPECT_EQ(checklist->title(), u"[Checklist]");
    EXPECT_EQ(checklist->counter(), u"1/3");
    QSignalSpy toggled(card.get(), &MessageBubbleModel::checklistTaskToggled);
    QSignalSpy tasksShown(checklist, &BubbleChecklistPart::tasksChanged);
    // Task 1 is done, so this call clears it and the counter falls from 1/3 to 0/3. The next call
    // uses an index past the three tasks and must emit nothing.
    card->toggleTask(1);
    card->toggleTask(7);
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled[0][0].toLongLong(), 5);
    EXPECT_FALSE(toggled[0][1].toBool());
    // The model works on the message it was built from, not on a copy, so the flip shows here as
    // well as in the part.
    EXPECT_FALSE(message->checklist->tasks[1].isCompleted);
    EXPECT_EQ(checklist->counter(), u"0/3");
    EXPECT_EQ(tasksShown.count(), 1);
    EXPECT_FALSE(checklist->tasks()[1].value<BubbleChecklistTaskItem>().done);
    // Changed after the model was built: the permission is read at the moment of the toggle.
    message->checklist->canMarkTasksAsDone = false;
    card->toggleTask(0);
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_FALSE(message->checklist->tasks[0].isCompleted);

    // A reply without its sender and date yet still jumps; no reply, no jump.
    auto reply
        = MessageBubbleModel::build(make(false, {.replyToMessageId = qint64(41)}, QStringLiteral("ok")), context);
    EXPECT_TRUE(reply->replySenderName().isEmpty());
    EXPECT_TRUE(reply->replyDateLabel().isEmpty());
    QSignalSpy jumped(reply.get(), &MessageBubbleModel::jumpRequested);
    reply->jumpToReply();
    ASSERT_EQ(jumped.count(), 1);
    EXPECT_EQ(jumped[0][0].toLongLong(), 41);
    auto plain = MessageBubbleModel::build(make(false, {}, QStringLiteral("ok")), context);
    QSignalSpy none(plain.get(), &MessageBubbleModel::jumpRequested);
    plain->jumpToReply();
    // This message has no buttons, so the position names nothing and the call must simply return.
    plain->pressButton(0, 0);
    EXPECT_EQ(none.count(), 0);

    // A preview without an address takes no tap.
    MessageLinkPreview preview;
    preview.title = QStringLiteral("t");
    auto untappable = MessageBubbleModel::build(make(false, {.linkPreview = preview}, QStringLiteral("x")), context);
    QSignalSpy opened(untappable.get(), &MessageBubbleModel::openLinkRequested);
    untappable->openLinkPreview();
    EXPECT_EQ(opened.count(), 0);
}
