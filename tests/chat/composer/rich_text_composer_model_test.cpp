/*
 * Tests the rich text model without any QML: how it splits a text into blocks around tables, joins
 * the blocks again on submit, and changes them through headings, lists, chips and media.
 * controller() belongs to the active block, and insertTable() makes the block after the new table
 * active, so the order of calls decides which text a later edit touches. Signals are watched with
 * spies, because submit, cancel and focus requests leave the model that way.
 */
#include "chat/composer/rich_text_composer_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The TDLib type name, which is also how the model and its controllers name the format.
const QString kBold = QStringLiteral("textEntityTypeBold");

// For text blocks: reads the block's own controller, whichever block is active.
QString textOf(const RichTextComposerModel &m, int block) { return m.blocks().at(block)->controller()->text(); }

QStringList kinds(const RichTextComposerModel &m)
{
    QStringList out;
    for (const RichComposerBlock *b : m.blocks())
        out << b->kind();
    return out;
}

// The active block's text with its cursor at the end.
void typeInActive(RichTextComposerModel &m, const QString &text) { m.controller()->setTextWithCursorAtEnd(text); }

} // namespace

TEST(RichTextComposer, SubmitJoinsNonBlankBlocksAndShiftsEntities)
{
    RichTextComposerModel m(QStringLiteral("one"), {});
    // Builds three text blocks in a row by putting tables between them and removing the tables
    // again. The first removal moves the second table from index 3 to 2, and text blocks that
    // become neighbours are not merged.
    m.insertTable();
    typeInActive(m, QStringLiteral("   "));
    m.insertTable();
    typeInActive(m, QStringLiteral("  x  "));
    m.controller()->formatRange(2, 3);
    m.removeTable(m.blocks().at(1)->table());
    m.removeTable(m.blocks().at(2)->table());
    ASSERT_EQ(kinds(m), (QStringList{"text", "text", "text"}));

    const RichTextComposerResult r = m.result();
    // The block of spaces is left out together with its separator, while the spaces around "x" are
    // kept.
    EXPECT_EQ(r.text, QStringLiteral("one\n\n  x  "));
    ASSERT_EQ(r.entities.size(), 1);
    const QJsonObject bold = r.entities.at(0).toObject();
    // "one" and the two line feeds put the last block at 5, and the bold letter is at 2 within it.
    EXPECT_EQ(bold.value("offset").toInt(), 5 + 2);
    EXPECT_EQ(bold.value("length").toInt(), 1);
    EXPECT_EQ(bold.value("type").toObject().value("@type").toString(), kBold);
}

TEST(RichTextComposer, SubmitsTablesAsMarkdownAndAnsweresOnce)
{
    RichTextComposerModel m(QStringLiteral("Intro"), {});
    m.insertTable();
    const QString table = m.blocks().at(1)->table()->toMarkdown();
    EXPECT_EQ(m.result().text, QStringLiteral("Intro\n\n") + table);

    RichTextComposerModel empty(QString(), {});
    QSignalSpy finished(&empty, &RichTextComposerModel::finished);
    QSignalSpy cancelled(&empty, &RichTextComposerModel::cancelled);
    // An empty text is an answer too. Only the first call counts, so the cancel and the second
    // submit emit nothing.
    empty.submit();
    empty.cancel();
    empty.submit();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(cancelled.size(), 0);
    const auto result = finished.at(0).at(0).value<RichTextComposerResult>();
    EXPECT_EQ(result.text, QString());
    EXPECT_TRUE(result.entities.isEmpty());
}

TEST(RichTextComposer, InsertingATableSplitsTheActiveBlock)
{
    struct Case {
        int selStart, selEnd;
        QString before, after;
    };
    // A cursor at 5 splits the text there. The selection from 2 to 7 is replaced by the table, so
    // "llo w" is lost. With -1 no cursor is set, and the table goes after the whole text.
    for (const Case &c : {Case{5, 5, "hello", " world"}, Case{2, 7, "he", "orld"}, Case{-1, -1, "hello world", ""}}) {
        RichTextComposerModel m(QStringLiteral("hello world"), {});
        // All of the text is bold, or the check that the lower part has no entities would prove
        // nothing.
        m.controller()->formatRange(0, 11);
        m.controller()->setSelection(c.selStart, c.selEnd);
        QSignalSpy focus(&m, &RichTextComposerModel::focusRequested);
        m.insertTable();
        ASSERT_EQ(kinds(m), (QStringList{"text", "table", "text"}));
        EXPECT_EQ(textOf(m, 0), c.before);
        EXPECT_EQ(textOf(m, 2), c.after);
        // The text after the split goes down as plain text, and takes the focus.
        EXPECT_TRUE(m.blocks().at(2)->controller()->entities().isEmpty());
        EXPECT_EQ(m.activeBlock(), 2);
        ASSERT_EQ(focus.size(), 1);
        EXPECT_EQ(focus.at(0).at(0).toInt(), 2);
        EXPECT_EQ(m.blocks().at(1)->tableNumber(), 1);
    }
}

TEST(RichTextComposer, ListsPrefixTheTouchedLines)
{
    struct Case {
        const char *name;
        QString text;
        int selStart, selEnd;
        QString prefix;
        QString result;
        int cursor;
    };
    // In the first case all three lines are touched and numbered in turn, the two spaces before
    // "b" are dropped, and the cursor lands at the end, 14. In the fourth, the cursor at 3 is in
    // "bc", which starts at 2; with the six characters of the prefix the line then ends at 10,
    // where the cursor goes.
    const QList<Case> cases{
        {"numbered, leading spaces dropped", "a\n  b\nc", 0, 7, "1. ", "1. a\n2. b\n3. c", 14},
        {"bullet on an empty block", "", -1, -1, "- ", "- ", 2},
        {"cursor at 0 before a line feed", "\nx", 0, 0, "- ", "- \nx", 2},
        {"checklist on the line of the cursor", "a\nbc\nd", 3, 3, "- [ ] ", "a\n- [ ] bc\nd", 10},
        {"a second use prefixes again", "- a", 3, 3, "- ", "- - a", 5},
    };
    for (const Case &c : cases) {
        RichTextComposerModel m(c.text, {});
        m.controller()->setSelection(c.selStart, c.selEnd);
        m.insertList(c.prefix);
        EXPECT_EQ(m.controller()->text(), c.result) << c.name;
        EXPECT_EQ(m.controller()->selectionStart(), c.cursor) << c.name;
        EXPECT_EQ(m.controller()->selectionEnd(), c.cursor) << c.name;
    }
}

TEST(RichTextComposer, HeadingsAreBold)
{
    RichTextComposerModel empty(QString(), {});
    empty.insertHeading();
    EXPECT_EQ(empty.controller()->text(), QStringLiteral("Heading"));
    // The inserted word is left selected, so typing replaces it.
    EXPECT_EQ(empty.controller()->selectionStart(), 0);
    EXPECT_EQ(empty.controller()->selectionEnd(), 7);
    EXPECT_TRUE(empty.controller()->selectionHasFormat(kBold));

    RichTextComposerModel line(QStringLiteral("abc\ndef"), {});
    // Position 5 lies in "def", which starts at 4. Without a selection the whole line becomes the
    // heading, hence offset 4 and length 3.
    line.controller()->setSelection(5, 5);
    line.insertHeading();
    ASSERT_EQ(line.controller()->validEntities().size(), 1);
    EXPECT_EQ(line.controller()->validEntities().first(), (ComposerTextEntity{4, 3, kBold}));

    RichTextComposerModel selected(QStringLiteral("abcdef"), {});
    // With a selection only "bc" turns bold, not the whole line.
    selected.controller()->setSelection(1, 3);
    selected.insertHeading();
    EXPECT_EQ(selected.controller()->validEntities().first(), (ComposerTextEntity{1, 2, kBold}));
}

TEST(RichTextComposer, ChipsInsertAPlaceholderOrToggleTheSelection)
{
    RichTextComposerModel m(QStringLiteral("x "), {});
    // With nothing selected, the text behind the key, "Bold", is put after "x " and selected from
    // 2 to 6.
    m.toggleFormat(kBold, QStringLiteral("richTextComposerFormatBold"));
    EXPECT_EQ(m.controller()->text(), QStringLiteral("x Bold"));
    EXPECT_EQ(m.controller()->selectionStart(), 2);
    EXPECT_EQ(m.controller()->selectionEnd(), 6);
    EXPECT_EQ(m.activeFormats(), QStringList{kBold});

    // The placeholder is still selected, so the same call now takes the format off and leaves the
    // word in place.
    m.toggleFormat(kBold, QStringLiteral("richTextComposerFormatBold"));
    EXPECT_TRUE(m.controller()->validEntities().isEmpty());
    EXPECT_TRUE(m.activeFormats().isEmpty());

    m.controller()->setSelection(0, 0);
    m.insertCodeBlock();
    EXPECT_EQ(m.controller()->text(), QStringLiteral("\ncode\nx Bold"));
    // The entity covers both line feeds as well as "code", six characters in all. Unlike the
    // chips, the block is not left selected.
    EXPECT_EQ(m.controller()->validEntities().first(), (ComposerTextEntity{0, 6, QStringLiteral("textEntityTypePre")}));
    EXPECT_FALSE(m.controller()->hasSelection());

    // With no cursor set, the link goes to the end. The code block stays the one entity, so the
    // address is inserted as plain text.
    m.controller()->setSelection(-1, -1);
    m.insertLink();
    EXPECT_TRUE(m.controller()->text().endsWith(QStringLiteral("https://example.com")));
    EXPECT_TRUE(m.controller()->hasSelection());
    EXPECT_TRUE(m.controller()->validEntities().size() == 1);
}

TEST(RichTextComposer, HintShowsUntilSomeBlockHasText)
{
    RichTextComposerModel m(QStringLiteral("  "), {});
    // Spaces do not count as text.
    EXPECT_FALSE(m.hasAnyText());
    // A text block that is alone takes all the height on offer.
    EXPECT_EQ(m.textBlockHeight(0, 500), 500);
    m.insertTable();
    // The headers of a new table do not count as text either.
    EXPECT_FALSE(m.hasAnyText());
    EXPECT_EQ(m.textBlockHeight(0, 500), 120);
    typeInActive(m, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    EXPECT_TRUE(m.hasAnyText());
    // Beside a table, a text block is sized by its lines: 120 for the blank one above, 260 for
    // these eight.
    EXPECT_EQ(m.textBlockHeight(2, 500), 260);
    // A table block gets no height from this method.
    EXPECT_EQ(m.textBlockHeight(1, 500), 0);
}

TEST(RichTextComposer, MediaStaysWithinNine)
{
    RichTextComposerModel m(QString(), {});
    // One list holds file URLs and the other plain paths; both have to end up as plain paths.
    QVariantList five, seven;
    for (int i = 0; i < 5; ++i)
        five << QUrl::fromLocalFile(QStringLiteral("/p/a%1.jpg").arg(i));
    for (int i = 0; i < 7; ++i)
        seven << QStringLiteral("/p/b%1.mp4").arg(i);
    m.addMedia(five);
    m.addMedia(seven);
    // The first five leave room for four of the seven, b0 to b3, and the rest are dropped.
    ASSERT_EQ(m.media().size(), 9);
    EXPECT_EQ(m.media().first(), QStringLiteral("/p/a0.jpg"));
    EXPECT_EQ(m.media().last(), QStringLiteral("/p/b3.mp4"));
    EXPECT_FALSE(m.canAddMedia());
    m.removeMedia(0);
    EXPECT_TRUE(m.canAddMedia());

    RichTextComposerModel::Options noMedia;
    noMedia.allowMedia = false;
    RichTextComposerModel bar(QString(), noMedia);
    // With media turned off, adding is ignored without an error.
    bar.addMedia(five);
    EXPECT_TRUE(bar.media().isEmpty());
}

TEST(RichTextComposer, VideoPathsByExtension)
{
    // Case does not matter, the dot is required, and only the last extension counts.
    for (const auto &[path, video] : QList<std::pair<QString, bool>>{{"/a/CLIP.MP4", true},
                                                                     {"/a/b.mov", true},
                                                                     {"/a/b.m4v", true},
                                                                     {"/a/b.WebM", true},
                                                                     {"/a/bwebm", false},
                                                                     {"/a/b.jpg", false},
                                                                     {"/a/b.mp4.png", false}})
        EXPECT_EQ(RichTextComposerModel::isVideoPath(path), video) << path.toStdString();
}

TEST(RichTextComposer, ShiftedEntitiesKeepTheirOtherKeys)
{
    // The entity has no offset, which counts as 0, so a shift by 9 gives 9. The type object has to
    // come through whole, or the link would lose its address.
    const QJsonObject entity{{"@type", "textEntity"},
                             {"length", 3},
                             {"type", QJsonObject{{"@type", "textEntityTypeTextUrl"}, {"url", "https://a.example"}}}};
    const QJsonObject shifted = RichTextComposerModel::shiftTextEntity(entity, 9);
    EXPECT_EQ(shifted.value("offset").toInt(), 9);
    EXPECT_EQ(shifted.value("length").toInt(), 3);
    EXPECT_EQ(shifted.value("type").toObject().value("url").toString(), QStringLiteral("https://a.example"));
}
