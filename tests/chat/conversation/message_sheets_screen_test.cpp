// The search bar in the conversation screen and the replies, pinned and scheduled sheets,
// offscreen over the scripted world, with their screenshots.
#include "chat/conversation/chat_search_model.h"
#include "chat/conversation/pinned_messages_model.h"
#include "chat/conversation/replies_sheet_model.h"
#include "chat/conversation/scheduled_messages_model.h"
#include "chat/conversation/transcript_model.h"
#include "chat/conversation/transcript_scroller.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "message_sheets_fixture.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <optional>

namespace {

// Folder passed to shotBoth() for all screenshots of these tests.
const QString kShots = QStringLiteral("chat/conversation");

// A missing item gives an empty string, so a comparison with real text fails instead of crashing.
// A check for empty text needs the item asserted first.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

// Sends the keys to the window, not to an item, so the field must have the focus before the call.
// Characters outside Latin-1 turn into 0 and cannot be typed this way.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

// Adds a QML view, theme and display settings to the scripted world. Tests either load a whole
// screen through showConversation() or put one sheet over a model made with make(), then drive it
// with real key and mouse events and compare what the items show with the state of the models.
class MessageSheetsScreenTest : public MessageSheetsTest {
protected:
    void SetUp() override
    {
        // The base comes first because prefs and client are used below.
        MessageSheetsTest::SetUp();
        // Set before the ThemeController is created, so that it starts from light mode whatever
        // the default is.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        // The snapshots are shared by the whole process. Without this a position kept by an
        // earlier test could decide where the next conversation opens.
        TranscriptScroller::clearSessionSnapshots();
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
    }

    void TearDown() override
    {
        // The view goes first because its QML items are bound to the models in owned and use the
        // client. The models follow, and only then does the base fixture tear down its own
        // objects.
        view.reset();
        owned.clear();
        MessageSheetsTest::TearDown();
        display.reset();
        theme.reset();
    }

    // A view of the module on the app's background with the object as "subject".
    QQuickItem *showOver(const QByteArray &body, QObject *subject, QSize size = {800, 600})
    {
        const QByteArray qml = "import QtQuick\nimport Vesk.Theme\nimport Vesk.Chat.Conversation\n"
                               "Rectangle {\n id: host\n color: AppColors.background\n"
                               " required property QtObject subject\n"
            + body + "\n}\n";
        return view->showQml(qml, {{QStringLiteral("subject"), QVariant::fromValue(subject)}}, size);
    }

    // A model that outlives the view.
    template <typename T> T &make()
    {
        owned.push_back(std::make_unique<T>());
        return static_cast<T &>(*owned.back());
    }

    // The conversation screen of the chat, opened at the latest message.
    QQuickItem *showConversation(qint64 chatId)
    {
        return view->showQml(QByteArray("import QtQuick\nimport Vesk.Chat.Conversation\nConversationScreen { chatId: ")
                                 + QByteArray::number(chatId) + "; title: \"Chat\"; openAtLatest: true }",
                             {}, {800, 600});
    }

    int countShown(const char *name) const { return int(view->findAll(name).size()); }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    // Declared before view: members are destroyed in reverse order, so the view goes before the
    // models even without TearDown().
    std::vector<std::unique_ptr<QObject>> owned;
    std::unique_ptr<QuickView> view;
};

TEST_F(MessageSheetsScreenTest, CtrlFSearchesStepsThroughHitsAndADeletedHitOpensNearby)
{
    // With the manual clock the search delay passes only when the test calls advance(), so typing
    // speed has no influence on the result.
    Clock::setShared(&ManualClock::instance());
    QQuickItem *screen = showConversation(kPeer);
    ASSERT_TRUE(screen);
    // The objects behind the screen are read from its properties. A wrong name or type gives null
    // here, which the assertion below catches before anything is used.
    auto *scroller = screen->property("scroller").value<TranscriptScroller *>();
    auto *transcript = screen->property("transcript").value<TranscriptModel *>();
    QObject *sheets = screen->property("sheets").value<QObject *>();
    ASSERT_TRUE(scroller && transcript && sheets);
    auto *search = sheets->property("search").value<ChatSearchModel *>();
    // Wait until the transcript has settled at the latest message, or the opening itself could
    // still move the view while the search jumps.
    ASSERT_TRUE(waitUntil([&] { return scroller->positioned(); }));

    view->key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return search->active(); }));
    QQuickItem *field = view->find("chatSearchField");
    // The focus is a precondition of typeText() below, not just a nicety of the search bar.
    ASSERT_TRUE(field && field->hasActiveFocus());
    EXPECT_EQ(textOf(view->find("chatSearchEmpty", true)), AppStrings::t("chatSearchMessagePlaceholder"));
    typeText(view->window(), QStringLiteral("apple"));
    // The model takes the query at once; the request for hits waits for the delay, which the next
    // line lets pass.
    EXPECT_EQ(search->query(), "apple");
    ManualClock::instance().advance(ChatSearchModel::kDebounce);
    ASSERT_TRUE(waitUntil([&] { return countShown("chatSearchHit") == 3; }));
    // Hits are listed newest first, so index 1 is appleIds[1], whose "apple\npie" is shown with a
    // space for the line break.
    const QList<QQuickItem *> texts = view->findAll("chatSearchHitText");
    EXPECT_EQ(textOf(texts.value(1)), "apple pie");
    // Message ids grow with time, so a message lies in the viewport when its id is between the
    // first and last visible ones. The row check adds that it is really loaded, as the range alone
    // would also hold around a missing message.
    ASSERT_TRUE(waitUntil([&] {
        return transcript->rowOfMessage(appleIds[2]) >= 0 && scroller->firstVisibleMessageId() <= appleIds[2]
            && scroller->lastVisibleMessageId() >= appleIds[2];
    })) << "the newest hit is opened at once";
    view->shotBoth(kShots, "search-bar-hits", *theme);
    view->resize({1920, 1080});
    view->shotBoth(kShots, "search-bar-hits-wide", *theme);
    // Back to the first size, so the steps below run with the same viewport as before.
    view->resize({800, 600});

    // Up steps to the older hit, outside the loaded window.
    view->key(Qt::Key_Up);
    // The index counts from 0 at the newest hit: 0 is appleIds[2], 1 is appleIds[1]. The counter
    // counts from 1 and so reads 2 of 3.
    EXPECT_EQ(search->currentIndex(), 1);
    EXPECT_FALSE(view->find("chatSearchPanel", true)) << "stepping folds the list away";
    ASSERT_TRUE(waitUntil([&] {
        return scroller->firstVisibleMessageId() <= appleIds[1] && scroller->lastVisibleMessageId() >= appleIds[1];
    }));
    EXPECT_EQ(textOf(view->find("chatSearchCounter")),
              AppStrings::t("chatSearchHitCounter", {{"value1", "2"}, {"value2", "3"}}));
    view->shotBoth(kShots, "search-bar-stepped", *theme);

    // The oldest hit is deleted meanwhile: the transcript opens next to where it was.
    const QJsonObject del{
        {"@type", "deleteMessages"}, {"chat_id", kPeer}, {"message_ids", QJsonArray{appleIds[0]}}, {"revoke", true}};
    // The deletion must be complete before the next step, otherwise the message could still be
    // found and no notice would come.
    awaitTask(client->query(del));
    settle();
    // Created before the key press, since a spy records only what is emitted after it exists.
    QSignalSpy notices(scroller, &TranscriptScroller::notice);
    view->key(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices[0].at(0).toString(), "chatMessageUnavailable");
    // Neighbouring ids are 1 << 20 apart, so these are the messages directly before and after the
    // deleted one. The check below passes as soon as the visible range overlaps this span; showing
    // one of the two neighbours is enough.
    const qint64 before = appleIds[0] - (qint64(1) << 20);
    const qint64 after = appleIds[0] + (qint64(1) << 20);
    ASSERT_TRUE(waitUntil([&] {
        return scroller->firstVisibleMessageId() <= after && scroller->lastVisibleMessageId() >= before;
    })) << scroller->firstVisibleMessageId()
        << ".." << scroller->lastVisibleMessageId();

    view->key(Qt::Key_Escape);
    EXPECT_FALSE(search->active());
    EXPECT_FALSE(view->find("chatSearchBar", true));
}

// The search page of chat details and profiles: the hits of the typed query under the field;
// a tap on a hit opens nothing.
TEST_F(MessageSheetsScreenTest, TheSearchPageListsTheHitsOfTheQuery)
{
    Clock::setShared(&ManualClock::instance());
    QQuickItem *page = view->showQml(QByteArray("import QtQuick\nimport Vesk.Chat.Conversation\n"
                                                "ChatSearchView { chatId: ")
                                         + QByteArray::number(kPeer) + "; title: \"Peer\" }",
                                     {}, {800, 600});
    ASSERT_TRUE(page);
    auto *search = page->property("model").value<ChatSearchModel *>();
    ASSERT_TRUE(search);
    QQuickItem *field = view->find("chatSearchField");
    ASSERT_TRUE(field);
    // The page takes the focus by itself, without a click or shortcut, but perhaps not at once, so
    // the test waits for it before typing.
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_EQ(textOf(view->find("chatSearchEmpty", true)), AppStrings::t("chatSearchMessagePlaceholder"));

    // Requests are counted from here, so any sent while the page was opening do not matter.
    const qsizetype asked = sent("searchChatMessages").size();
    typeText(view->window(), QStringLiteral("ap"));
    // Letting the delay pass between the two halves makes two requests, one for "ap" and one for
    // "apple". The number of hits does not tell which query they belong to; the request count and
    // the last query below do.
    ManualClock::instance().advance(ChatSearchModel::kDebounce);
    typeText(view->window(), QStringLiteral("ple"));
    ManualClock::instance().advance(ChatSearchModel::kDebounce);
    ASSERT_TRUE(waitUntil([&] { return countShown("chatSearchHit") == 3; }));
    EXPECT_EQ(sent("searchChatMessages").size(), asked + 2);
    EXPECT_EQ(sent("searchChatMessages").last().request.value("query").toString(), "apple");
    EXPECT_EQ(textOf(view->findAll("chatSearchHitText").value(1)), "apple pie");
    view->shotBoth(kShots, "search-page-hits", *theme);

    QSignalSpy jumps(search, &ChatSearchModel::jumpRequested);
    view->click(view->findAll("chatSearchHit").value(0));
    // Gives a jump the time to arrive; checked right after the click, an empty spy would prove
    // little.
    settle();
    EXPECT_TRUE(jumps.isEmpty());

    typeText(view->window(), QStringLiteral("zzz"));
    ManualClock::instance().advance(ChatSearchModel::kDebounce);
    // An empty list alone could also mean that the answer is still on its way, so the test waits
    // for loading to end before it reads the text.
    ASSERT_TRUE(waitUntil([&] { return countShown("chatSearchHit") == 0 && !search->loading(); }));
    EXPECT_EQ(textOf(view->find("chatSearchEmpty", true)), AppStrings::t("chatSearchNoMessagesFound"));
}

TEST_F(MessageSheetsScreenTest, RepliesSheetShowsTheThreadAndPostsAReply)
{
    open(kNews);
    // Made before the view and owned by the fixture, because the QML below keeps using it until
    // TearDown().
    auto &sheet = make<RepliesSheetModel>();
    sheet.setChat(model.get());
    ASSERT_TRUE(showOver("RepliesSheet { sheet: host.subject }", &sheet));
    sheet.openFor(post);
    // Five messages answer the root, but the service message gets no row, which leaves four.
    ASSERT_TRUE(waitUntil([&] { return countShown("replyRow") == 4; }));
    EXPECT_EQ(textOf(view->find("sheetTitle")), AppStrings::t("messageRepliesTitle"));
    const QList<QQuickItem *> names = view->findAll("replyName");
    // Eli's "First" leads by its date, kStart + 8000, although Dana's later reply was added to the
    // chat before it. Sorted by id, Dana would come first.
    EXPECT_EQ(textOf(names.value(0)), "Eli");
    view->shotBoth(kShots, "replies-sheet", *theme);

    // A link in a reply is drawn by the rich text view and leaves the sheet as openLink.
    QQuickItem *sheetItem = view->find("repliesSheet");
    ASSERT_TRUE(sheetItem);
    // The signal is declared in QML and has no C++ member to point to, so the spy needs the string
    // form.
    QSignalSpy links(sheetItem, SIGNAL(openLink(QString, QString)));
    QQuickItem *linked = nullptr;
    for (QQuickItem *item : view->findAll("richText")) {
        if (item->property("text").toString().contains(QStringLiteral("https://example.org/notes")))
            linked = item;
    }
    ASSERT_TRUE(linked);
    std::optional<QPointF> linkPoint;
    // Probes the middle line every 3 pixels until linkAt() answers. The click goes 2 pixels
    // further right, away from the link's edge: a first answer at x = 50 is clicked at 52. The
    // point is mapped to the scene because the mouse event takes window coordinates.
    for (int x = 2; x < int(linked->width()) && !linkPoint; x += 3) {
        QString link;
        QMetaObject::invokeMethod(linked, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                  Q_ARG(qreal, linked->height() / 2));
        if (!link.isEmpty())
            linkPoint = linked->mapToScene(QPointF(x + 2, linked->height() / 2));
    }
    ASSERT_TRUE(linkPoint);
    QTest::mouseClick(view->window(), Qt::LeftButton, {}, linkPoint->toPoint());
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].at(0).toString(), "https://example.org/notes");

    QQuickItem *field = view->find("replyField");
    ASSERT_TRUE(field && view->find("repliesComposer", true));
    // The click gives the field the focus that typeText() relies on.
    view->click(field);
    typeText(view->window(), QStringLiteral("Nice launch"));
    EXPECT_TRUE(sheet.canSend());
    view->key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return countShown("replyRow") == 5; }));
    // The new reply is the latest, so it stands at the end, index 4 after the four existing rows.
    EXPECT_EQ(view->findAll("replyText").value(4)->property("plainText").toString(), "Nice launch");
    EXPECT_EQ(textOf(field), "");
    // The count on the channel post reads 1, not 5: the reply just sent is counted, the ones
    // scripted into the world are not.
    EXPECT_EQ(model->messageById(post)->commentCount, 1);

    view->click(view->find("sheetCloseButton"));
    EXPECT_FALSE(sheet.shown());
    EXPECT_FALSE(view->find("repliesSheet", true));

    // A post without a thread: the unavailable text and no composer.
    sheet.openFor(plainPost);
    ASSERT_TRUE(waitUntil([&] { return sheet.unavailable(); }));
    EXPECT_EQ(textOf(view->find("repliesEmpty", true)), AppStrings::t("messageRepliesUnavailable"));
    EXPECT_FALSE(view->find("repliesComposer", true));
}

TEST_F(MessageSheetsScreenTest, PinnedViewListsCardsOpensAndUnpins)
{
    auto &pinned = make<PinnedMessagesModel>();
    pinned.setClient(client.get());
    pinned.setChatId(kPeer);
    pinned.setTitle(QStringLiteral("Dana"));
    ASSERT_TRUE(showOver("PinnedMessagesView { anchors.fill: parent; pinned: host.subject }", &pinned));
    // Waits for the buttons as well as the cards, since the unpin steps below need both.
    ASSERT_TRUE(waitUntil([&] { return countShown("pinnedCard") == 2 && countShown("pinnedUnpinButton") == 2; }));
    EXPECT_EQ(textOf(view->find("pinnedTitle")), AppStrings::t("chatInfoPinnedHighlights"));
    EXPECT_FALSE(view->find("pinnedCaption", true)) << "a bracketed caption is a placeholder";
    EXPECT_TRUE(view->find("pinnedImage", true));
    view->shotBoth(kShots, "pinned-messages", *theme);

    QSignalSpy opened(&pinned, &PinnedMessagesModel::openMessageRequested);
    QSignalSpy images(&pinned, &PinnedMessagesModel::openImageRequested);
    QSignalSpy videos(&pinned, &PinnedMessagesModel::openVideoRequested);
    view->click(view->findAll("pinnedText").value(0));
    ASSERT_EQ(opened.size(), 1);
    // Here the message id is the second argument of the signal, while openImageRequested below
    // carries it as the first.
    EXPECT_EQ(opened[0].at(1).toLongLong(), pinnedIds[0]);
    // The picture opens the viewer instead of the conversation.
    view->click(view->find("pinnedImage", true));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].at(0).toLongLong(), pinnedIds[1]);
    EXPECT_TRUE(videos.isEmpty());
    // Still the one from the click on the text: the click on the picture did not also reach the
    // card beneath it.
    EXPECT_EQ(opened.size(), 1);

    view->click(view->findAll("pinnedUnpinButton").value(1));
    ASSERT_TRUE(waitUntil([&] { return countShown("pinnedCard") == 1; }));
    // Waited for separately, so the test does not depend on whether the card disappears before or
    // after the request is sent.
    ASSERT_TRUE(waitUntil([&] { return !sent("unpinChatMessage").isEmpty(); }));
    view->click(view->find("pinnedUnpinButton"));
    // Removing the last card has to bring up the empty text without a reload by the test.
    ASSERT_TRUE(waitUntil([&] { return view->find("pinnedEmpty", true) != nullptr; }));
    EXPECT_EQ(textOf(view->find("pinnedEmpty")), AppStrings::t("pinnedMessagesEmpty"));
}

TEST_F(MessageSheetsScreenTest, ScheduledSheetListsAndCancels)
{
    auto &scheduled = make<ScheduledMessagesModel>();
    scheduled.setClient(client.get());
    scheduled.setChatId(kPeer);
    // The window's own Escape closes pages; a sheet takes the key first.
    ASSERT_TRUE(showOver(
        "property bool escaped: false\n"
        "Shortcut { sequences: [\"Escape\"]; onActivated: host.escaped = true }\n"
        "ScheduledMessagesSheet { id: sheet; scheduled: host.subject; shown: true; onCloseRequested: shown = false }",
        &scheduled));
    // The rows come from this call; setting the client and chat and showing the sheet are not
    // relied on to fetch them.
    scheduled.load();
    ASSERT_TRUE(waitUntil([&] { return countShown("scheduledRow") == 2; }));
    // The date 2027-03-04 07:05 from the world, shown in local time as month-day and hour:minute.
    EXPECT_EQ(textOf(view->find("scheduledTime")), "03-04 07:05");
    view->shotBoth(kShots, "scheduled-sheet", *theme);

    QSignalSpy toasts(&scheduled, &ScheduledMessagesModel::toastRequested);
    view->click(view->find("scheduledCancelButton"));
    ASSERT_TRUE(waitUntil([&] { return countShown("scheduledRow") == 1; }));
    // value() gives an empty entry when no toast came, so the comparison fails instead of reading
    // past the end.
    EXPECT_EQ(toasts.value(0).value(0).toString(), AppStrings::t("composerScheduleCancelled"));
    // The first row is gone, so the same name now finds the button of the remaining one.
    view->click(view->find("scheduledCancelButton"));
    ASSERT_TRUE(waitUntil([&] { return view->find("scheduledEmpty", true) != nullptr; }));
    view->shotBoth(kShots, "scheduled-sheet-empty", *theme);
    // The sheet only asks to be closed; the handler in the QML above is what sets shown to false.
    // The host's own shortcut must stay silent, so escaped remains false.
    view->key(Qt::Key_Escape);
    EXPECT_FALSE(view->find("scheduledSheet", true));
    EXPECT_FALSE(view->root()->property("escaped").toBool());
}

TEST_F(MessageSheetsScreenTest, TheConversationOpensItsSheetsAndAPinnedMessageAtItsPlace)
{
    QQuickItem *screen = showConversation(kPeer);
    ASSERT_TRUE(screen);
    auto *scroller = screen->property("scroller").value<TranscriptScroller *>();
    QObject *sheets = screen->property("sheets").value<QObject *>();
    ASSERT_TRUE(scroller && sheets);
    ASSERT_TRUE(waitUntil([&] { return scroller->positioned(); }));
    // The pinned text has 53 messages after it and must start out above the viewport. Otherwise
    // the range check after the click would hold without any jump.
    ASSERT_GT(scroller->firstVisibleMessageId(), pinnedIds[0]);

    // Called by name because the test knows the object only as a QObject. If the method were not
    // found, the wait below would fail.
    QMetaObject::invokeMethod(sheets, "openPinnedMessages");
    ASSERT_TRUE(waitUntil([&] { return countShown("pinnedCard") == 2; }));
    auto *pinned = sheets->property("pinned").value<PinnedMessagesModel *>();
    QSignalSpy opened(pinned, &PinnedMessagesModel::openMessageRequested);
    // Lets the layout come to rest, so that the click lands on the card and not where it was a
    // moment ago.
    settle();
    QQuickItem *card = nullptr;
    // The card is picked by its message id, so the test does not depend on the order of the list.
    for (QQuickItem *c : view->findAll("pinnedCard")) {
        if (c->property("messageId").toLongLong() == pinnedIds[0])
            card = c;
    }
    ASSERT_TRUE(card);
    view->click(card);
    // The view has to close on its own after the click, and only then is the transcript's position
    // checked.
    ASSERT_TRUE(waitUntil([&] { return !view->find("pinnedMessagesView", true); }));
    EXPECT_EQ(opened.size(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return scroller->firstVisibleMessageId() <= pinnedIds[0] && scroller->lastVisibleMessageId() >= pinnedIds[0];
    }));

    QMetaObject::invokeMethod(sheets, "openScheduledMessages");
    ASSERT_TRUE(waitUntil([&] { return countShown("scheduledRow") == 2; }));
    // Here the whole screen handles the close request, without the handler that the sheet's own
    // test supplies.
    view->key(Qt::Key_Escape);
    EXPECT_FALSE(view->find("scheduledSheet", true));
}
