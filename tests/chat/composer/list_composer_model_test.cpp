/*
 * Checks the page where a poll or checklist is written, using the model's public calls. The tests
 * fill in a title and rows, press send or close, and read the answer from the finished signal,
 * which carries a success flag, the title and the entries. A fatal model tester watches the first
 * two tests, so a wrongly announced row change stops the run.
 */
#include "chat/composer/list_composer_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using Kind = ListComposerModel::Kind;

namespace {

// Title and entries stay empty when nothing was sent, which is what the refused cases compare
// against.
struct Filled {
    bool canSend = false;
    QString title;
    QStringList entries;
};

// Fills a page with the title and entries (rows added as needed) and presses Send.
Filled fill(Kind kind, const QString &title, const QStringList &entries)
{
    ListComposerModel page(kind);
    QAbstractItemModelTester tester(&page, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy finished(&page, &ListComposerModel::finished);
    page.setTitle(title);
    for (int i = 0; i < entries.size(); ++i) {
        // A page opens with its minimum of rows, two for a poll and one for a checklist, so three
        // poll entries need a single add().
        if (i >= page.count())
            page.add();
        page.setEntry(i, entries.at(i));
    }
    // Read before send(), so that the state of the button can be compared with what the press then
    // did.
    Filled out{page.canSend(), {}, {}};
    page.send();
    if (!finished.isEmpty() && finished.first().at(0).toBool()) {
        out.title = finished.first().at(1).toString();
        out.entries = finished.first().at(2).toStringList();
    }
    EXPECT_EQ(finished.size(), out.canSend ? 1 : 0);
    return out;
}

} // namespace

TEST(ListComposer, WhatIsSentFromPollsAndChecklists)
{
    // Entries are trimmed, blank ones are dropped, and the rules apply to what is left: {"",
    // "Pizza", ""} leaves one option, too few for a poll. Options are compared case-sensitively,
    // while a checklist may repeat an entry or hold just one.
    const struct {
        Kind kind;
        const char *title;
        QStringList entries;
        bool canSend;
        const char *sentTitle;
        QStringList sent;
    } cases[] = {
        {Kind::poll, "Lunch?", {"Pizza", " ", "Soup"}, true, "Lunch?", {"Pizza", "Soup"}},
        {Kind::poll, "   ", {"A", "B"}, false, "", {}},
        {Kind::poll, "Lunch?", {"", "Pizza", ""}, false, "", {}},
        {Kind::poll, " Lunch? ", {" Pizza ", "Soup  "}, true, "Lunch?", {"Pizza", "Soup"}},
        // The service refuses equal options; so does the page.
        {Kind::poll, "Lunch?", {"Pizza", " Pizza", "Soup"}, false, "", {}},
        {Kind::poll, "Lunch?", {"Pizza", "pizza"}, true, "Lunch?", {"Pizza", "pizza"}},
        {Kind::checklist, "Trip", {"Tickets", "  ", "Hotel"}, true, "Trip", {"Tickets", "Hotel"}},
        {Kind::checklist, "Trip", {"Tickets"}, true, "Trip", {"Tickets"}},
        {Kind::checklist, "  ", {"Tickets", "Hotel"}, false, "", {}},
        {Kind::checklist, " Trip ", {" Tickets "}, true, "Trip", {"Tickets"}},
        {Kind::checklist, "Trip", {"Same", "Same"}, true, "Trip", {"Same", "Same"}},
    };
    for (const auto &c : cases) {
        const Filled out = fill(c.kind, c.title, c.entries);
        EXPECT_EQ(out.canSend, c.canSend) << c.title << " " << c.entries.join('|').toStdString();
        EXPECT_EQ(out.title, c.sentTitle);
        EXPECT_EQ(out.entries, c.sent);
    }
}

TEST(ListComposer, LimitsOfRows)
{
    const struct {
        Kind kind;
        int minimum;
        int maximum;
    } cases[] = {{Kind::poll, 2, 10}, {Kind::checklist, 1, 30}};
    for (const auto &c : cases) {
        ListComposerModel page(c.kind);
        QAbstractItemModelTester tester(&page, QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(page.count(), c.minimum);
        EXPECT_FALSE(page.canRemove());
        // At the minimum a removal is ignored, so the count below is unchanged.
        page.remove(0);
        EXPECT_EQ(page.count(), c.minimum);
        page.add();
        EXPECT_TRUE(page.canRemove());
        // A thousand presses stop at the limit.
        for (int i = 0; i < 1000; ++i)
            page.add();
        EXPECT_EQ(page.count(), c.maximum);
        EXPECT_FALSE(page.canAdd());
    }
}

TEST(ListComposer, RemovingRenumbersHintsAndEntriesStayOneLine)
{
    ListComposerModel page(Kind::poll);
    page.add();
    page.setEntry(0, "A");
    page.setEntry(1, "B");
    page.setEntry(2, "C");
    // B and C move up by one, so C, now at index 1, must be hinted as the second option and no
    // longer as the third.
    page.remove(0);
    EXPECT_EQ(page.data(page.index(0), ListComposerModel::TextRole).toString(), "B");
    EXPECT_EQ(page.data(page.index(1), ListComposerModel::HintRole).toString(), "Option 2");
    // Nine characters plus 200 make 209, which the page cuts to its limit, and the line break must
    // not survive in what is kept.
    page.setEntry(0, "two\nlines" + QString(200, u'x'));
    EXPECT_EQ(page.data(page.index(0), ListComposerModel::TextRole).toString().size(), page.entryLengthMax());
    EXPECT_FALSE(page.data(page.index(0), ListComposerModel::TextRole).toString().contains(u'\n'));

    ListComposerModel list(Kind::checklist);
    list.setTitle("a\nb");
    EXPECT_EQ(list.title(), "a b");
    QSignalSpy finished(&list, &ListComposerModel::finished);
    // The page answers once: the second close() adds no signal.
    list.close();
    list.close();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().at(0).toBool());
}
