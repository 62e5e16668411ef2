// The open conversation in the real window: chats opened from the list by a click on their
// row, and every place its bubbles, header, menus and composer lead to.
#include "acceptance_fixture.h"

#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/message_menu_actions.h"
#include "chat/media/music_player_controller.h"
#include "chat/stickers/custom_emoji_state.h"
#include "conversation_world.h"

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

using namespace acceptance;

namespace {

// Drives the app's real window with clicks, keys and wheel turns, then checks each step by the
// items the window shows and, where something is sent, by the requests and histories fakeTd()
// holds. A test usually gets its page from openFromList, acts through chooseFromMenu, tapText or
// clickLinkIn, and hands the place it reached to expectScreen, which closes it again. The suite
// launches once, so messages sent and pins set by one test are still there for the next: counts
// are compared with a value taken just before the step. Helpers that use ASSERT return only from
// themselves, so callers that must stop wrap them in ASSERT_NO_FATAL_FAILURE.
class Conversation : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        // The scripted call media, so that a call can start.
        qputenv("VESK_CALL_MEDIA_LIBRARY", VESK_FAKE_CALL_MEDIA_PATH);
        // Translation on, so that the message menu offers it.
        launch(VESK_ACCEPTANCE_GROUP, {1280, 800},
               [](Preferences &prefs) { prefs.setBool(QStringLiteral("translation.enabled"), true); });
        // The window a user types into is the active one: its shortcuts answer only then.
        if (window) {
            // Activation is only a request to the window system, and the result of the wait is
            // dropped on purpose: if the window stays inactive the suite still runs, and the tests
            // that press shortcuts report it.
            window->requestActivate();
            (void)QTest::qWaitForWindowActive(window);
        }
    }
    static void TearDownTestSuite() { finish(); }

protected:
    // The world's message of that content type (and text), oldest first; 0 when none.
    static qint64 messageOf(qint64 chatId, const char *contentType, const QString &text = {})
    {
        // The first match in history order wins, and the text is a case-sensitive piece, not the
        // whole: "Later talk 1" would also match "Later talk 10", but the older message is
        // returned.
        for (const QJsonObject &message : fakeTd().world().history(chatId)) {
            const QJsonObject content = message.value("content").toObject();
            if (content.value("@type").toString() != QLatin1StringView(contentType))
                continue;
            // Media keep their words under "caption" and text messages under "text". A sticker or
            // a map with neither gives an empty object, so it can be found only when no text is
            // asked for.
            const QJsonObject body = content.value(content.contains("caption") ? "caption" : "text").toObject();
            if (!text.isEmpty() && !body.value("text").toString().contains(text))
                continue;
            return message.value("id").toInteger();
        }
        // Zero stands for "not found"; callers that compare the id with 0 stop there instead of
        // looking for a row that cannot exist.
        return 0;
    }
    static QString textOf(qint64 chatId, qint64 messageId)
    {
        // Reads only the text of a text message: for a photo's caption, or an id the chat does not
        // hold, the result is an empty string.
        for (const QJsonObject &message : fakeTd().world().history(chatId)) {
            if (message.value("id").toInteger() == messageId)
                return message["content"]["text"]["text"].toString();
        }
        return {};
    }
    static QString lastText(qint64 chatId)
    {
        const QList<QJsonObject> history = fakeTd().world().history(chatId);
        // The history runs oldest first, so its last entry is the newest message. The empty case
        // is answered first because last() may not be called on an empty list.
        return history.isEmpty() ? QString() : history.last()["content"]["text"]["text"].toString();
    }

    // The chat list's row of that title, turned into view with the wheel.
    static QQuickItem *listRow(const QString &title)
    {
        QQuickItem *list = waitShown(QStringLiteral("chatList"));
        if (!list)
            return nullptr;
        // An earlier test can leave the list anywhere, so the search starts from the top and then
        // only needs to go down. The limit of 80 turns ends the loop if the list never reports its
        // beginning.
        for (int step = 0; step < 80 && !list->property("atYBeginning").toBool(); ++step)
            wheel(list, 240);
        // Well above the tab bar that floats over the list's foot, and still that chat's row
        // once the list stands still (rows are reused as the list moves).
        const auto clearOfTheBar = [&](QQuickItem *item) {
            const QPointF centre = item->mapToItem(list, QPointF(item->width() / 2, item->height() / 2));
            // In a list 700 high, a row centred at 480 is accepted and one at 500 is not, since
            // the limit is 490. A refused row gets another try after the next turn of the wheel.
            return centre.y() > 0 && centre.y() < list->height() * 0.7;
        };
        for (int step = 0; step < 80; ++step) {
            // Only rows near the visible part of a list exist as items, so the titles are
            // collected afresh after every turn of the wheel.
            for (QQuickItem *item : allShown(QStringLiteral("chatTitle"), list)) {
                if (item->property("text").toString() == title && scrollTo(item)) {
                    (void)quicktest::waitUntilSettled(window);
                    if (item->property("text").toString() == title && clearOfTheBar(item))
                        return item;
                }
            }
            wheel(list, -240);
        }
        return nullptr;
    }

    // Back on the list, a click on the chat's row; the conversation once its transcript shows.
    static QQuickItem *openFromList(const QString &title, qint64 chatId)
    {
        // Any page or popup left open would cover the list and take the click, so the way always
        // starts from the app's first screen.
        backToStart();
        QQuickItem *row = listRow(title);
        if (!row) {
            // The titles on show go into the failure message, which tells a missing chat from a
            // list that is empty or not there at all.
            QStringList titles;
            for (QQuickItem *item : allShown(QStringLiteral("chatTitle")))
                titles << item->property("text").toString();
            ADD_FAILURE() << "no row for " << title.toStdString() << " among " << titles.join(u", ").toStdString()
                          << (shown(QStringLiteral("chatList")) ? "" : " (no list)");
            return nullptr;
        }
        tap(row);
        QQuickItem *page = nullptr;
        // A page alone is not enough: it could be another chat's, or have no messages yet. The id
        // and at least one transcript row must both be there before the caller may look for
        // bubbles.
        const bool opened = waitUntil([&] {
            page = shown(QStringLiteral("chatPlacePage"));
            return page && page->property("chatId").toLongLong() == chatId
                && shown(QStringLiteral("transcriptRow"), page) != nullptr;
        });
        if (!opened) {
            shot(QStringLiteral("not-opened"));
            ADD_FAILURE() << title.toStdString() << " did not open";
            return nullptr;
        }
        // An EXPECT, so a history that loads late marks the test as failed but the page is still
        // returned and the steps after it run.
        EXPECT_TRUE(waitChatPlaced(page)) << title.toStdString() << " did not load its history";
        return page;
    }

    // A right click on the message's bubble, then the menu's entry of that action.
    static void chooseFromMenu(QQuickItem *page, qint64 messageId, MessageAction action,
                               const QString &bubblePart = QStringLiteral("bubbleArea"))
    {
        // The part to click differs by content: the default suits text bubbles, while photos,
        // stickers and songs are passed by the name of their own item, such as "mediaPicture" or
        // "stickerView".
        QQuickItem *bubble = inRow(page, messageId, bubblePart);
        ASSERT_TRUE(bubble) << "no " << bubblePart.toStdString() << " for message " << messageId;
        (void)quicktest::waitUntilSettled(window);
        // The centre is worked out only after the window has settled; taken from a row that still
        // moves, the point could land on a neighbouring message and open that one's menu.
        const QPointF centre = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2));
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centre.toPoint());
        QQuickItem *entry = nullptr;
        const bool offered = waitUntil([&] {
            for (QQuickItem *item : ofType("MessageMenu")) {
                for (QQuickItem *cell : allShown(QStringLiteral("menuAction_") + MessageMenu::iconName(action), item)) {
                    // The item name finds a cell by its icon; the action number in its data then
                    // confirms it, so two actions that share an icon cannot be mixed up.
                    if (cell->property("modelData").toMap().value("action").toInt() == int(action))
                        entry = cell;
                }
            }
            return entry != nullptr;
        });
        // The picture comes before the assertion, because ASSERT_TRUE leaves the function at once
        // and nothing would show what the menu did offer.
        if (!offered)
            shot(QStringLiteral("no-menu-entry"));
        ASSERT_TRUE(offered) << "the menu offers no " << MessageMenu::textForm(action).toStdString();
        tap(entry);
    }

    static void tapText(QQuickItem *under, const QString &name, const QString &text)
    {
        // Without a parent item the whole window is searched. The label must equal the text
        // exactly, and if several items match, the last one found is tapped.
        QQuickItem *found = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QQuickItem *item : allShown(name, under ? under : window->contentItem())) {
                // A button of a bot's keyboard carries its text as its model's.
                const QString label = item->property("text").toString();
                if ((label.isEmpty() ? item->property("modelData").toString() : label) == text)
                    found = item;
            }
            return found != nullptr;
        })) << "no "
            << name.toStdString() << " reading " << text.toStdString();
        // The item can exist outside the visible part of its list, where a click would miss it, so
        // it is scrolled into view first and a failure to do so ends the step.
        ASSERT_TRUE(scrollTo(found));
        tap(found);
    }

    // Waits for the opener's place, takes a picture of it, does there what is asked and
    // leaves it with Escape.
    static void expectScreen(OpenerRegistry::Target target, const QString &name, const QString &picture,
                             const std::function<void(QQuickItem *)> &inside = {})
    {
        // A target that was not reached is noted without stopping, so the screen is still looked
        // for and pictured; a missing screen stops the helper, as there is nothing to act on or
        // close.
        EXPECT_TRUE(waitReached(target)) << OpenerRegistry::targetName(target).toStdString();
        QQuickItem *screen = waitShown(name);
        ASSERT_TRUE(screen) << name.toStdString() << " is not shown";
        shot(picture);
        if (inside) {
            // A fatal failure within the callback ends only the function that raised it. This
            // check sees it and returns before Escape is pressed, so the screen stays open as it
            // was.
            ASSERT_NO_FATAL_FAILURE(inside(screen));
        }
        // Escape goes to whatever is on top, so the callback must have closed everything it opened
        // above this screen. The wait looks for the name in the whole window, not for this one
        // item.
        press(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !shown(name); })) << name.toStdString() << " stays after Escape";
    }

    // The consent question of a bot's web app, answered no.
    static void declineConsent(const QString &picture)
    {
        QQuickItem *title = waitShown(QStringLiteral("dialogTitle"));
        ASSERT_TRUE(title) << "no consent question";
        // The expected title comes from the app's own string table, so the check holds in
        // whichever language the app runs.
        EXPECT_EQ(title->property("text").toString(), AppStrings::t(QStringLiteral("miniAppAllowTitle")));
        shot(picture);
        tapNamed(QStringLiteral("cancelButton"));
        // The question has to be gone before the caller goes on: while it shows, it lies over the
        // chat and the next tap would not reach the button or link meant.
        EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("dialogTitle")); }));
    }

    // The link of the message's text that holds the piece, clicked where the text item itself
    // finds it.
    static void clickLinkIn(QQuickItem *page, qint64 messageId, const QString &piece)
    {
        QQuickItem *row = rowOf(page, messageId);
        ASSERT_TRUE(row);
        std::optional<QPointF> point;
        for (QQuickItem *text : allShown(QStringLiteral("textRun"), row)) {
            // The text is probed on a grid of 3 pixels starting at 2: a run 20 high is asked at y
            // = 2, 5, 8, 11, 14 and 17. Once a point is set, both loops stop, and those of any
            // later text run end at once.
            for (qreal y = 2; y < text->height() && !point; y += 3) {
                for (qreal x = 2; x < text->width() && !point; x += 3) {
                    // Where no link lies under the point the string stays empty and cannot contain
                    // the piece. A link holding "pocket_arcade_bot%2Ftetra" is decoded first, so
                    // it matches "pocket_arcade_bot/tetra".
                    QString link;
                    QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                              Q_ARG(qreal, y));
                    // The tap's address carries the link percent-encoded.
                    if (QUrl::fromPercentEncoding(link.toUtf8()).contains(piece))
                        point = text->mapToScene(QPointF(x, y));
                }
            }
        }
        ASSERT_TRUE(point) << "no link with " << piece.toStdString();
        (void)quicktest::waitUntilSettled(window);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point->toPoint());
    }

    // On the chat picker shown, the search narrowed to Gus by typing and his row tapped: the
    // message goes to him.
    static void forwardToGus(qint64 fromChatId)
    {
        QQuickItem *picker = waitShown(QStringLiteral("chatPickerPage"));
        ASSERT_TRUE(picker) << "no chat picker";
        QQuickItem *field = waitShown(QStringLiteral("chatPickerSearch"), picker);
        ASSERT_TRUE(field);
        typeInto(field, QStringLiteral("Gus"));
        QQuickItem *gus = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const QList<QQuickItem *> rows = allShown(QStringLiteral("chatPickerRow"), picker);
            // Until the typed name takes effect the picker can list several chats, and tapping the
            // first would forward to someone else. Exactly one row is the sign that the search has
            // narrowed.
            gus = rows.size() == 1 ? rows.first() : nullptr;
            return gus != nullptr;
        })) << "the picker's search does not narrow to Gus";
        shot(QStringLiteral("chat-picker"));
        // Forwards made by earlier steps may already be recorded, so the count is taken just
        // before the tap; one more than that proves that this tap sent one request.
        const qsizetype before = requestsOf("forwardMessages").size();
        tap(gus);
        ASSERT_TRUE(waitUntil([&] { return requestsOf("forwardMessages").size() == before + 1; }))
            << "nothing forwarded";
        const QJsonObject forward = requestsOf("forwardMessages").last();
        EXPECT_EQ(forward["chat_id"].toInteger(), world::kGusChat);
        EXPECT_EQ(forward["from_chat_id"].toInteger(), fromChatId);
        // Waiting for the picker to go lets a caller press Escape next and have it reach the
        // screen underneath, as the video player's case needs.
        EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("chatPickerPage")); }));
    }

    static QList<QJsonObject> requestsOf(const char *type)
    {
        // The requests are copied into a list of their own in recorded order, so last() is the
        // newest and later traffic does not change a list already taken.
        QList<QJsonObject> out;
        for (const FakeTdRequest &r : fakeTd().requestsOf(QString::fromLatin1(type)))
            out << r.request;
        return out;
    }
};

} // namespace

// A click on a row opens the chat; the composer's text reaches the chat, and the "+1" on a
// repeated message sends it once more.
TEST_F(Conversation, ARowOpensTheChatWhoseComposerSends)
{
    QQuickItem *page = openFromList(QStringLiteral("Gus Ortiz"), world::kGusChat);
    ASSERT_TRUE(page);
    shot(QStringLiteral("chat"));
    // Two rounds with the same text put two equal messages next to each other, which is what
    // brings up the repeat badge tapped below.
    for (int i = 0; i < 2; ++i) {
        const qsizetype before = fakeTd().world().history(world::kGusChat).size();
        QQuickItem *field = waitShown(QStringLiteral("composerField"), page);
        typeInto(field, QStringLiteral("On my way"));
        press(Qt::Key_Return);
        // Both conditions are needed: the text alone would already hold in the second round, left
        // by the first, and the count alone would not show what was sent.
        ASSERT_TRUE(waitUntil([&] {
            return fakeTd().world().history(world::kGusChat).size() == before + 1
                && lastText(world::kGusChat) == u"On my way";
        })) << "sent: "
            << lastText(world::kGusChat).toStdString();
        // The second round must begin with an empty field, or its text could be added to what the
        // first one left there.
        EXPECT_TRUE(waitUntil([&] { return field->property("text").toString().isEmpty(); }));
    }
    // Taken after both typed messages, so the single extra request awaited below can only come
    // from the badge.
    const qsizetype sent = requestsOf("sendMessage").size();
    QQuickItem *badge = waitShown(QStringLiteral("repeatBadge"), page);
    ASSERT_TRUE(badge) << "two equal messages carry no +1";
    shot(QStringLiteral("repeat"));
    tap(badge);
    ASSERT_TRUE(waitUntil([&] { return requestsOf("sendMessage").size() == sent + 1; }));
    const QJsonObject again = requestsOf("sendMessage").last();
    EXPECT_EQ(again["input_message_content"]["text"]["text"].toString(), u"On my way");
}

// Ctrl+F on the list opens the search of everything; its field's text reaches the search.
TEST_F(Conversation, CtrlFOpensTheSearch)
{
    backToStart();
    ASSERT_TRUE(waitShown(QStringLiteral("chatList")));
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(waitReached(OpenerRegistry::Search));
    QQuickItem *field = waitShown(QStringLiteral("searchField"));
    ASSERT_TRUE(field) << "no search field";
    typeInto(field, QStringLiteral("Dana"));
    QObject *search = nullptr;
    // Climbs from the field through its parents. An item on the way may have a model of another
    // kind, so only one with a "query" property is accepted; indexOfProperty gives -1 for the
    // others.
    for (QQuickItem *item = field; item && !search; item = item->parentItem()) {
        auto *model = item->property("model").value<QObject *>();
        if (model && model->metaObject()->indexOfProperty("query") >= 0)
            search = model;
    }
    ASSERT_TRUE(search) << "the field is in no search";
    // Checking the model's query, and not just the field's text, shows that the typing went
    // through the binding to the search itself.
    EXPECT_TRUE(waitUntil([&] { return search->property("query").toString() == u"Dana"; }))
        << "query: " << search->property("query").toString().toStdString();
    EXPECT_TRUE(waitShown(QStringLiteral("searchHit"))) << "the search finds nothing for Dana";
    shot(QStringLiteral("search"));
    backToStart();
}

// In a private chat, a tap on a photo, a video, a sticker and a map opens each one's viewer
// (the video's forward button the app's chat picker); Ctrl+F there searches the chat's
// messages.
TEST_F(Conversation, MediaOpenTheirViewers)
{
    QQuickItem *page = openFromList(QStringLiteral("Dana Cole"), world::kDanaChat);
    ASSERT_TRUE(page);

    press(Qt::Key_F, Qt::ControlModifier);
    QQuickItem *field = waitShown(QStringLiteral("chatSearchField"), page);
    ASSERT_TRUE(field) << "Ctrl+F opens no search of the chat";
    typeInto(field, QStringLiteral("map"));
    QObject *search = page->property("sheets").value<QObject *>();
    // Either step can give null, so the second is read only if the first exists, and the assertion
    // after it covers both.
    search = search ? search->property("search").value<QObject *>() : nullptr;
    ASSERT_TRUE(search);
    EXPECT_TRUE(waitUntil([&] { return search->property("query").toString() == u"map"; }))
        << "query: " << search->property("query").toString().toStdString();
    shot(QStringLiteral("chat-search"));
    press(Qt::Key_Escape);
    // The search has to be closed before the media are tapped, since its field and results would
    // otherwise take part of the page.
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("chatSearchField"), page); }));

    // Each case names the message to find, the part of its bubble to tap and the place that must
    // open. An empty caption takes the oldest message of that type.
    const struct {
        const char *contentType;
        const char *caption;
        const char *part;
        OpenerRegistry::Target target;
        const char *screen;
    } cases[] = {
        {"messagePhoto", "The view from the top", "mediaPicture", OpenerRegistry::ImageViewer, "fullImageViewer"},
        {"messageVideo", "Short clip", "mediaPicture", OpenerRegistry::VideoPlayer, "videoPlayerView"},
        {"messageSticker", "", "stickerView", OpenerRegistry::Sticker, "stickerViewer"},
        {"messageLocation", "", "locationCard", OpenerRegistry::Location, "locationDetailView"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        const qint64 id = messageOf(world::kDanaChat, c.contentType, QString::fromUtf8(c.caption));
        ASSERT_NE(id, 0);
        QQuickItem *part = inRow(page, id, QString::fromLatin1(c.part));
        ASSERT_TRUE(part) << "no " << c.part;
        (void)quicktest::waitUntilSettled(window);
        tap(part);
        // Left empty for the other three viewers, which expectScreen only pictures and closes.
        std::function<void(QQuickItem *)> inside;
        if (c.target == OpenerRegistry::VideoPlayer) {
            // The player's forward goes through the app's chat picker.
            inside = [](QQuickItem *player) {
                // The lambda returns with the picker gone and the player on top again, so the
                // Escape that follows in expectScreen closes the player. Failures in forwardToGus
                // are caught by the check around the callback.
                tapNamed(QStringLiteral("videoForwardButton"), player);
                EXPECT_TRUE(waitReached(OpenerRegistry::ChatPicker));
                forwardToGus(world::kDanaChat);
            };
        }
        expectScreen(c.target, QString::fromLatin1(c.screen), QString::fromLatin1(c.screen), inside);
        // The next case looks up a row in the same page, so the transcript must be back on show
        // first.
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("transcript"), page) != nullptr; }));
    }
}

// The message menu's places: the sticker's set, the photo saved to a file, the read-later
// list and the conversation's chat picker of a forward.
TEST_F(Conversation, MessageMenuEntriesReachTheirPlaces)
{
    QQuickItem *page = openFromList(QStringLiteral("Dana Cole"), world::kDanaChat);
    ASSERT_TRUE(page);

    const qint64 sticker = messageOf(world::kDanaChat, "messageSticker");
    ASSERT_NO_FATAL_FAILURE(
        chooseFromMenu(page, sticker, MessageAction::viewStickerSet, QStringLiteral("stickerView")));
    expectScreen(OpenerRegistry::StickerSet, QStringLiteral("stickerSetDetail"), QStringLiteral("sticker-set"));

    const qint64 photo = messageOf(world::kDanaChat, "messagePhoto", QStringLiteral("The view from the top"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(page, photo, MessageAction::saveToDevice, QStringLiteral("mediaPicture")));
    EXPECT_TRUE(waitReached(OpenerRegistry::SaveImage));
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The save dialog is a widget with its own window, not an item of the QML scene, so it is
        // found as the application's active modal widget and not by the name lookups used
        // elsewhere.
        dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible();
    })) << "no save dialog";
    QTemporaryDir folder;
    // A full path is typed, so the folder in which the dialog happens to open does not matter. The
    // temporary folder is deleted with its contents when the test ends.
    const QString path = folder.filePath(QStringLiteral("summit.jpg"));
    // "fileNameEdit" is the name Qt's own file dialog gives its input field; a dialog drawn by the
    // platform would have no such child, and the test stops here.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, path);
    // The dialog completes typed folders from a listing it reads on its own thread: a list of
    // completions that opens late takes the first Return, as it does a user's.
    const QPointer<QFileDialog> open(dialog);
    // Return is pressed at most three times, with up to 3000 ms for the dialog to close after
    // each. The QPointer turns null if the dialog is deleted meanwhile, so each test of it comes
    // before its use.
    for (int press = 0; press < 3 && open && open->isVisible(); ++press) {
        QTest::keyClick(open->focusWidget() ? open->focusWidget() : name, Qt::Key_Return);
        waitUntil([&] { return !open || !open->isVisible(); }, 3000);
    }
    ASSERT_TRUE(!open || !open->isVisible()) << "the save dialog stays open";
    // The size is checked instead of mere existence, because a file can already be there, still
    // empty, while its content is being written.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; })) << "nothing saved at " << path.toStdString();
    EXPECT_TRUE(waitUntil([] { return toastTexts().contains(AppStrings::t(QStringLiteral("chatImageSaved"))); }))
        << toastTexts().join(u", ").toStdString();
    shot(QStringLiteral("saved"));

    const qint64 text = messageOf(world::kDanaChat, "messageText", QStringLiteral("Later talk 1"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(page, text, MessageAction::readLater));
    EXPECT_TRUE(waitReached(OpenerRegistry::ReadLater));
    EXPECT_TRUE(waitUntil([] { return toastTexts().contains(AppStrings::t(QStringLiteral("readLaterAdded"))); }))
        << toastTexts().join(u", ").toStdString();
    shot(QStringLiteral("read-later"));

    // The conversation's own picker takes the forward.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(page, text, MessageAction::forward));
    // The same picker steps serve both this forward and the video player's; only the source chat
    // expected in the request is passed in.
    ASSERT_NO_FATAL_FAILURE(forwardToGus(world::kDanaChat));
    backToStart();
}

// A pinned photo and video far above the loaded messages still open from the pinned list.
TEST_F(Conversation, PinnedMediaOutsideTheLoadedMessagesOpen)
{
    QQuickItem *page = openFromList(QStringLiteral("Dana Cole"), world::kDanaChat);
    ASSERT_TRUE(page);
    const qint64 photo = messageOf(world::kDanaChat, "messagePhoto", QStringLiteral("The view from the top"));
    const qint64 video = messageOf(world::kDanaChat, "messageVideo", QStringLiteral("Short clip"));
    for (qint64 id : {photo, video}) {
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(page, id, MessageAction::pinTodo, QStringLiteral("mediaPicture")));
        // Waits for a pin request that names this very message. A plain count could be met by the
        // other message's pin, and the next menu would open too early.
        ASSERT_TRUE(waitUntil([&] {
            return std::ranges::any_of(requestsOf("pinChatMessage"),
                                       [&](const QJsonObject &r) { return r["message_id"].toInteger() == id; });
        }));
    }
    ASSERT_TRUE(waitShown(QStringLiteral("pinnedListButton"), page)) << "no pinned bar";
    // Left at its newest messages, the chat opens there again.
    tapNamed(QStringLiteral("jumpToBottomButton"), page);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("jumpToBottomButton"), page); }));

    // Opened again, the chat loads only the messages around the newest.
    page = openFromList(QStringLiteral("Dana Cole"), world::kDanaChat);
    ASSERT_TRUE(page);
    auto *chat = page->property("chat").value<ChatViewModel *>();
    ASSERT_TRUE(chat);
    // This is the condition the whole test rests on: with the photo or video already loaded, its
    // viewer could open from the messages in memory and the case of an unloaded one would go
    // untested.
    ASSERT_FALSE(chat->messageById(photo)) << "the photo is loaded: the case is not shown";
    ASSERT_FALSE(chat->messageById(video));

    const struct {
        qint64 id;
        OpenerRegistry::Target target;
        const char *screen;
    } cases[] = {{photo, OpenerRegistry::ImageViewer, "fullImageViewer"},
                 {video, OpenerRegistry::VideoPlayer, "videoPlayerView"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        // The pinned list may still be open after the first viewer is closed, so its button is
        // tapped only when the list is not on show.
        if (!shown(QStringLiteral("pinnedMessagesView"), page))
            tapNamed(QStringLiteral("pinnedListButton"), page);
        QQuickItem *list = waitShown(QStringLiteral("pinnedMessagesView"), page);
        ASSERT_TRUE(list) << "no pinned list";
        QQuickItem *card = nullptr;
        QStringList cards;
        const bool found = waitUntil([&] {
            // Cleared on each try, so that the failure message names the cards seen last and not
            // the same ones many times over.
            cards.clear();
            for (QQuickItem *item : allShown(QStringLiteral("pinnedCard"), list)) {
                cards << item->property("messageId").toString();
                if (item->property("messageId").toLongLong() == c.id)
                    card = item;
            }
            return card != nullptr;
        });
        shot(QStringLiteral("pinned-list"));
        ASSERT_TRUE(found) << "no card of the message among " << cards.join(u", ").toStdString();
        QQuickItem *picture = waitShown(QStringLiteral("pinnedImage"), card);
        // The image is checked for null before it is scrolled to, and a card low in the list is
        // brought into view so that the tap can hit it.
        ASSERT_TRUE(picture && scrollTo(picture));
        tap(picture);
        expectScreen(c.target, QString::fromLatin1(c.screen),
                     QStringLiteral("pinned-") + QString::fromLatin1(c.screen));
    }
    backToStart();
}

// In the group: the sender's avatar opens the profile, the header the chat's details, whose
// pinned and scheduled entries open the conversation's sheets, and the summary entry.
TEST_F(Conversation, GroupHeaderAndSendersReachTheirPlaces)
{
    QQuickItem *page = openFromList(QStringLiteral("Weekend Hikers"), world::kHikersChat);
    ASSERT_TRUE(page);
    const qint64 last = messageOf(world::kHikersChat, "messageText", QStringLiteral("Meet at 7"));
    QQuickItem *avatar = inRow(page, last, QStringLiteral("bubbleAvatar"));
    ASSERT_TRUE(avatar) << "no avatar beside Jon's message";
    tap(avatar);
    // expectScreen leaves the profile with Escape, which puts the conversation back on top for the
    // header buttons tapped next.
    expectScreen(OpenerRegistry::Profile, QStringLiteral("profilePage"), QStringLiteral("sender-profile"));

    tapNamed(QStringLiteral("conversationSummaryButton"), page);
    expectScreen(OpenerRegistry::Summary, QStringLiteral("summaryEntry"), QStringLiteral("summary"));

    const struct {
        const char *entry;
        OpenerRegistry::Target target;
        const char *screen;
    } sheets[] = {{"chatInfoApp_pinned", OpenerRegistry::PinnedMessages, "pinnedMessagesView"},
                  {"chatInfoScheduledRow", OpenerRegistry::ScheduledMessages, "scheduledSheet"}};
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.entry);
        // Each round starts again from the header, since closing the sheet leads back to the chat
        // and not to its details.
        tapNamed(QStringLiteral("conversationInfoButton"), page);
        EXPECT_TRUE(waitReached(OpenerRegistry::ChatInfo));
        QQuickItem *info = waitShown(QStringLiteral("chatInfoPage"));
        ASSERT_TRUE(info) << "no chat details";
        shot(QStringLiteral("chat-info"));
        tapNamed(QString::fromLatin1(s.entry), info);
        // Escape closes the sheet and leaves the chat under it.
        expectScreen(s.target, QString::fromLatin1(s.screen), QString::fromLatin1(s.screen));
        // Compares the item itself and not just the chat's id: a page built anew would leave the
        // pointer used in the next round referring to an item that is gone.
        ASSERT_EQ(shown(QStringLiteral("chatPlacePage")), page);
    }
    backToStart();
}

// The composer's panel: a call to the peer and the search of music to send.
TEST_F(Conversation, ComposerPanelCallsAndSearchesMusic)
{
    QQuickItem *page = openFromList(QStringLiteral("Dana Cole"), world::kDanaChat);
    ASSERT_TRUE(page);
    tapNamed(QStringLiteral("composerIcon_more"), page);
    tapNamed(QStringLiteral("composerTile_voiceCall"), page);
    EXPECT_TRUE(waitReached(OpenerRegistry::Call));
    QQuickItem *call = waitShown(QStringLiteral("callScreen"));
    ASSERT_TRUE(call) << "no call screen; toasts: " << toastTexts().join(u", ").toStdString();
    shot(QStringLiteral("call"));
    tapNamed(QStringLiteral("callHangUpButton"), call);
    // The call screen covers the conversation, so it must be gone before the composer's panel is
    // opened a second time.
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("callScreen")); }));

    tapNamed(QStringLiteral("composerIcon_more"), page);
    tapNamed(QStringLiteral("composerTile_audio"), page);
    EXPECT_TRUE(waitReached(OpenerRegistry::AudioSearch));
    QQuickItem *search = waitShown(QStringLiteral("audioSearchView"));
    ASSERT_TRUE(search) << "no music search";
    typeInto(waitShown(QStringLiteral("audioSearchField"), search), QStringLiteral("trail"));
    auto *model = search->property("model").value<QObject *>();
    ASSERT_TRUE(model);
    EXPECT_TRUE(waitUntil([&] { return model->property("query").toString() == u"trail"; }))
        << "query: " << model->property("query").toString().toStdString();
    shot(QStringLiteral("audio-search"));
    backToStart();
}

// A song's menu adds it to the app's playlist; a message's menu translates it.
TEST_F(Conversation, SongsJoinThePlaylistAndTextsTranslate)
{
    QQuickItem *page = openFromList(QStringLiteral("Kim Novak"), world::kKim);
    ASSERT_TRUE(page);
    const qint64 song = messageOf(world::kKim, "messageAudio");
    ASSERT_NE(song, 0);
    // The player is shared by the whole app and its playlist may already hold songs, so the test
    // expects one more than before, not a fixed number.
    const int before = MusicPlayerController::shared().playlistCount();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(page, song, MessageAction::addToPlaylist, QStringLiteral("musicBubble")));
    EXPECT_TRUE(waitReached(OpenerRegistry::Playlist));
    EXPECT_TRUE(waitUntil([&] { return MusicPlayerController::shared().playlistCount() == before + 1; }));
    EXPECT_TRUE(waitUntil([] {
        return toastTexts().contains(AppStrings::t(QStringLiteral("musicPlayerAddedToPlaylist")));
    })) << toastTexts().join(u", ").toStdString();
    shot(QStringLiteral("playlist"));

    const qint64 text = messageOf(world::kKim, "messageText");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(page, text, MessageAction::translate));
    QQuickItem *translation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The row is looked up on every try, because the transcript may rebuild it when the
        // translation arrives, and an item kept from before could be gone.
        QQuickItem *row = rowOf(page, text);
        translation = row ? shown(QStringLiteral("translationBlock"), row) : nullptr;
        return translation != nullptr;
    })) << "no translation shows";
    const QString original = textOf(world::kKim, text);
    EXPECT_TRUE(waitUntil([&] {
        // The translation can be split over several text runs, so they are joined before
        // comparing. For an original "Hello", a text ending in "] Hello" passes, while "Hello"
        // alone does not, so an untranslated copy is not taken for a translation.
        QString shownText;
        for (QQuickItem *run : allShown(QStringLiteral("textRun"), translation))
            shownText += run->property("text").toString();
        return shownText.contains(QStringLiteral("] ") + original);
    }));
    shot(QStringLiteral("translation"));
    backToStart();
}

// A bot's web apps: its inline button, its reply keyboard's button and a link to one; a
// link to a public chat opens that chat.
TEST_F(Conversation, BotWebAppsOpenFromButtonsAndLinks)
{
    QQuickItem *page = openFromList(QStringLiteral("Pocket Arcade"), world::kArcadeBotChat);
    ASSERT_TRUE(page);

    ASSERT_NO_FATAL_FAILURE(tapText(page, QStringLiteral("inlineButtonText"), QStringLiteral("Play Tetra")));
    EXPECT_TRUE(waitReached(OpenerRegistry::MiniApp));
    ASSERT_NO_FATAL_FAILURE(declineConsent(QStringLiteral("mini-app")));
    // Declining is a normal answer, so the message about a failed opening must not appear after
    // it.
    EXPECT_FALSE(toastTexts().contains(AppStrings::t(QStringLiteral("miniAppOpenFailed"))));

    ASSERT_NO_FATAL_FAILURE(tapText(page, QStringLiteral("replyKeyboardCell"), QStringLiteral("Open the shop")));
    EXPECT_TRUE(waitReached(OpenerRegistry::MiniAppReplyKeyboard));
    ASSERT_NO_FATAL_FAILURE(declineConsent(QStringLiteral("mini-app-keyboard")));

    // One message holds both links used below; the piece passed to clickLinkIn decides which of
    // them is clicked.
    const qint64 links = messageOf(world::kArcadeBotChat, "messageText", QStringLiteral("Play in the app"));
    ASSERT_NO_FATAL_FAILURE(clickLinkIn(page, links, QStringLiteral("pocket_arcade_bot/tetra")));
    EXPECT_TRUE(waitReached(OpenerRegistry::MiniAppLink));
    ASSERT_NO_FATAL_FAILURE(declineConsent(QStringLiteral("mini-app-link")));

    ASSERT_NO_FATAL_FAILURE(clickLinkIn(page, links, QStringLiteral("daily_news")));
    EXPECT_TRUE(waitReached(OpenerRegistry::Chat));
    EXPECT_TRUE(waitUntil([] {
        // The page on show is asked for anew on each try, since the earlier pointer still refers
        // to the bot's chat and not to the channel the link leads to.
        QQuickItem *news = shown(QStringLiteral("chatPlacePage"));
        return news && news->property("chatId").toLongLong() == world::kNewsChat;
    })) << "the link does not open the channel";
    shot(QStringLiteral("linked-chat"));
    backToStart();
}

// Custom emoji by their whole ids (above 2^53): the one in Fay's text is drawn by the image
// provider, the custom-emoji reaction and the emoji panel's set draw their stills, and one
// picked from the panel is sent by its own id. A request with any other id fails the test.
TEST_F(Conversation, CustomEmojiDrawFromTheirWholeIds)
{
    QQuickItem *page = openFromList(QStringLiteral("Fay Lin"), world::kFayChat);
    ASSERT_TRUE(page);
    const qint64 starred = messageOf(world::kFayChat, "messageText", QString::fromUtf8(world::kCustomEmojiText));
    ASSERT_NE(starred, 0);
    QQuickItem *row = rowOf(page, starred);
    ASSERT_TRUE(row);
    // The provider's record is asked by id, so another emoji drawn in the same chat does not
    // satisfy the wait.
    EXPECT_TRUE(waitUntil([] { return CustomEmojiImages::hasServed(world::kTextCustomEmojiId); }))
        << "the text's custom emoji was not drawn";

    // Takes null and an item without a visible still as "not ready", so it can be polled while the
    // emoji is being built and also used on a whole list of cells.
    const auto stillReady = [](QQuickItem *emoji) {
        QQuickItem *still = emoji ? shown(QStringLiteral("customEmojiStill"), emoji) : nullptr;
        return still && still->property("ready").toBool();
    };
    QQuickItem *reaction = inRow(page, starred, QStringLiteral("reactionCustomEmoji"));
    ASSERT_TRUE(reaction) << "no custom-emoji reaction";
    // Ids are compared as text because a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would turn into 9007199254740992 and name another emoji.
    EXPECT_EQ(reaction->property("customEmojiKey").toString(), QString::number(world::kReactionCustomEmojiId));
    EXPECT_TRUE(waitUntil([&] { return stillReady(reaction); })) << "the reaction's emoji was not drawn";
    shot(QStringLiteral("custom-emoji"));

    tapNamed(QStringLiteral("composerEmojiToggle"), page);
    QQuickItem *tab = waitShown(QStringLiteral("emojiTabEmoji"), page);
    ASSERT_TRUE(tab) << "the panel shows no custom-emoji set";
    EXPECT_TRUE(waitUntil([&] { return stillReady(tab); })) << "the set's tab was not drawn";
    tap(tab);
    QList<QQuickItem *> cells;
    ASSERT_TRUE(waitUntil([&] {
        cells = allShown(QStringLiteral("customEmojiCell"), page);
        // all_of is true for an empty list, so without the first condition the wait would end
        // before the panel has made a single cell.
        return !cells.isEmpty() && std::ranges::all_of(cells, stillReady);
    })) << "the set's emoji were not drawn";
    shot(QStringLiteral("emoji-panel"));
    // The key is copied before the tap, so the comparison at the end does not depend on the cell
    // still being there.
    const QString picked = cells.first()->property("customEmojiKey").toString();
    // A smaller id would survive a conversion to double unharmed, and the test would pass without
    // showing that whole ids are kept.
    EXPECT_GT(picked.toLongLong(), qint64(1) << 53);

    const qsizetype sent = requestsOf("sendMessage").size();
    tap(cells.first());
    tapNamed(QStringLiteral("composerSendButton"), page);
    ASSERT_TRUE(waitUntil([&] { return requestsOf("sendMessage").size() == sent + 1; })) << "nothing sent";
    const QJsonObject message = requestsOf("sendMessage").last();
    const QJsonArray entities = message["input_message_content"]["text"]["entities"].toArray();
    // Nothing else was typed, so the message must carry exactly one entity; the first can then be
    // compared without searching for it.
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.first()["type"]["custom_emoji_id"].toString(), picked);
    backToStart();
}
