// The keyboard in the real window: one Escape closes only the top-most layer, the field of a
// page that opens takes the keys at once, and the composer takes no keys where it is hidden.
#include "acceptance_fixture.h"

#include "chat/conversation/message_menu_actions.h"
#include "world_ids.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>

using namespace acceptance;

namespace {

class Keys : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        launch(VESK_ACCEPTANCE_GROUP);
        if (window) {
            window->requestActivate();
            (void)QTest::qWaitForWindowActive(window);
        }
    }
    static void TearDownTestSuite() { finish(); }

protected:
    // The chat list's row of that title, turned into view with the wheel.
    static QQuickItem *listRow(const QString &title)
    {
        QQuickItem *list = waitShown(QStringLiteral("chatList"));
        if (!list)
            return nullptr;
        for (int step = 0; step < 80 && !list->property("atYBeginning").toBool(); ++step)
            wheel(list, 240);
        const auto clearOfTheBar = [&](QQuickItem *item) {
            const QPointF centre = item->mapToItem(list, QPointF(item->width() / 2, item->height() / 2));
            return centre.y() > 0 && centre.y() < list->height() * 0.7;
        };
        for (int step = 0; step < 80; ++step) {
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
    static QQuickItem *openChat(const QString &title, qint64 chatId)
    {
        backToStart();
        QQuickItem *row = listRow(title);
        if (!row) {
            ADD_FAILURE() << "no row for " << title.toStdString();
            return nullptr;
        }
        tap(row);
        QQuickItem *page = nullptr;
        const bool opened = waitUntil([&] {
            page = shown(QStringLiteral("chatPlacePage"));
            return page && page->property("chatId").toLongLong() == chatId
                && shown(QStringLiteral("transcriptRow"), page) != nullptr;
        });
        if (!opened) {
            ADD_FAILURE() << title.toStdString() << " did not open";
            return nullptr;
        }
        EXPECT_TRUE(waitChatPlaced(page)) << title.toStdString() << " did not load its history";
        return page;
    }
    static bool chatOpen(qint64 chatId)
    {
        QQuickItem *page = shown(QStringLiteral("chatPlacePage"));
        return page && page->property("chatId").toLongLong() == chatId;
    }

    // The world's message of that content type (and text), oldest first; 0 when none.
    static qint64 messageOf(qint64 chatId, const char *contentType, const QString &text = {})
    {
        for (const QJsonObject &message : fakeTd().world().history(chatId)) {
            const QJsonObject content = message.value("content").toObject();
            if (content.value("@type").toString() != QLatin1StringView(contentType))
                continue;
            const QJsonObject body = content.value(content.contains("caption") ? "caption" : "text").toObject();
            if (!text.isEmpty() && !body.value("text").toString().contains(text))
                continue;
            return message.value("id").toInteger();
        }
        return 0;
    }
    // The shown transcript row of the newest message the world holds in the chat.
    static QQuickItem *newestBubble(QQuickItem *page, qint64 chatId)
    {
        const QList<QJsonObject> history = fakeTd().world().history(chatId);
        if (history.isEmpty())
            return nullptr;
        const qint64 id = history.last().value("id").toInteger();
        QQuickItem *found = nullptr;
        waitUntil([&] {
            for (QQuickItem *row : allShown(QStringLiteral("transcriptRow"), page)) {
                const qint64 first = row->property("firstMessageId").toLongLong();
                const qint64 last = row->property("lastMessageId").toLongLong();
                if (first <= id && id <= std::max(first, last))
                    found = shown(QStringLiteral("bubbleArea"), row);
            }
            return found != nullptr;
        });
        return found;
    }

    // A right click on the bubble, then the menu's entry of that action.
    static void chooseFromMenu(QQuickItem *bubble, MessageAction action)
    {
        ASSERT_TRUE(bubble);
        (void)quicktest::waitUntilSettled(window);
        const QPointF centre = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2));
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centre.toPoint());
        QQuickItem *entry = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QQuickItem *item : ofType("MessageMenu")) {
                for (QQuickItem *cell : allShown(QStringLiteral("menuAction_") + MessageMenu::iconName(action), item)) {
                    if (cell->property("modelData").toMap().value("action").toInt() == int(action))
                        entry = cell;
                }
            }
            return entry != nullptr;
        })) << "the menu offers no "
            << MessageMenu::textForm(action).toStdString();
        tap(entry);
    }

    static QList<QJsonObject> requestsOf(const char *type)
    {
        QList<QJsonObject> out;
        for (const FakeTdRequest &r : fakeTd().requestsOf(QString::fromLatin1(type)))
            out << r.request;
        return out;
    }

    // A picture on the clipboard, as a screenshot tool leaves it.
    static void copyPicture()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QGuiApplication::clipboard()->setImage(image);
    }

    // One Escape: the layer's item goes, the conversation under it stays.
    static void escapeClosesOnly(const QString &layer, qint64 chatId, const QString &picture)
    {
        ASSERT_TRUE(waitShown(layer)) << layer.toStdString() << " is not shown";
        shot(picture);
        press(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !shown(layer); })) << layer.toStdString() << " stays after Escape";
        (void)quicktest::waitUntilSettled(window);
        EXPECT_TRUE(chatOpen(chatId)) << "Escape on " << layer.toStdString() << " closed the conversation too";
    }
};

} // namespace

// One Escape on the send sheet of a pasted picture, on the schedule sheet, on the forward
// chat picker and in selection mode closes that layer only; the conversation stays.
TEST_F(Keys, EscapeClosesOnlyTheTopLayerOfTheConversation)
{
    QQuickItem *page = openChat(QStringLiteral("Gus Ortiz"), world::kGusChat);
    ASSERT_TRUE(page);
    QQuickItem *field = waitShown(QStringLiteral("composerField"), page);

    copyPicture();
    tap(field);
    press(Qt::Key_V, Qt::ControlModifier);
    escapeClosesOnly(QStringLiteral("sendSheetSend"), world::kGusChat, QStringLiteral("send-sheet"));

    typeInto(field, QStringLiteral("Later"));
    tapNamed(QStringLiteral("composerScheduleButton"), page);
    escapeClosesOnly(QStringLiteral("scheduleConfirm"), world::kGusChat, QStringLiteral("schedule-sheet"));

    chooseFromMenu(newestBubble(page, world::kGusChat), MessageAction::forward);
    escapeClosesOnly(QStringLiteral("chatPickerPage"), world::kGusChat, QStringLiteral("forward-picker"));

    chooseFromMenu(newestBubble(page, world::kGusChat), MessageAction::multiSelect);
    ASSERT_TRUE(waitUntil([&] { return page->property("selecting").toBool(); })) << "no selection mode";
    shot(QStringLiteral("selecting"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !page->property("selecting").toBool(); })) << "Escape keeps the selection";
    EXPECT_TRUE(chatOpen(world::kGusChat)) << "Escape in selection mode closed the conversation";
    backToStart();
}

// One Escape on a settings page closes the page; the hub stays. The next one closes the hub.
TEST_F(Keys, EscapeClosesTheSettingsPageBeforeTheHub)
{
    backToStart();
    tapNamed(QStringLiteral("myAvatar"));
    tapNamed(QStringLiteral("profileSettings"));
    QQuickItem *hub = waitShown(QStringLiteral("settingsHub"));
    ASSERT_TRUE(hub);
    tapNamed(QStringLiteral("hubRow_general"), hub);
    const QPointer<QQuickItem> page = waitShown(QStringLiteral("generalSettingsView"));
    ASSERT_TRUE(page);
    shot(QStringLiteral("settings-page"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !page || !page->isVisible(); })) << "the page stays after Escape";
    (void)quicktest::waitUntilSettled(window);
    EXPECT_TRUE(shown(QStringLiteral("settingsHub"))) << "one Escape closed the hub with the page";
    shot(QStringLiteral("settings-hub"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("settingsHub")); })) << "the hub stays after Escape";
}

// In a channel the user may only read, the bar in place of the composer takes no typing:
// keys, Enter and a pasted picture send nothing and open no sheet.
TEST_F(Keys, AReadOnlyChannelsHiddenComposerSendsNothing)
{
    QQuickItem *page = openChat(QStringLiteral("Daily News"), world::kNewsChat);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitShown(QStringLiteral("chatBottomBar"), page)) << "no bar in place of the composer";
    QQuickItem *composer = quicktest::findIn(page, QStringLiteral("composerBar"));
    ASSERT_TRUE(composer);
    EXPECT_FALSE(composer->isEnabled()) << "the hidden composer is enabled";
    const qsizetype before = requestsOf("sendMessage").size() + requestsOf("sendMessageAlbum").size();
    // A click on the transcript, then keys as if into the field.
    tap(shown(QStringLiteral("transcript"), page));
    typeText(QStringLiteral("hello"));
    press(Qt::Key_Return);
    copyPicture();
    press(Qt::Key_V, Qt::ControlModifier);
    (void)quicktest::waitUntilSettled(window);
    EXPECT_FALSE(shown(QStringLiteral("sendSheetSend"))) << "a paste opened the send sheet";
    EXPECT_TRUE(quicktest::findIn(page, QStringLiteral("composerField"))->property("text").toString().isEmpty())
        << "the hidden field took the keys";
    EXPECT_EQ(requestsOf("sendMessage").size() + requestsOf("sendMessageAlbum").size(), before)
        << "a hidden composer sent";
    shot(QStringLiteral("read-only-channel"));
    backToStart();
}

// Each pasted picture opens the send sheet with the keyboard on it, and each one sent from
// the sheet goes to the chat as a photo.
TEST_F(Keys, EveryPastedPictureIsSentAsAPhoto)
{
    QQuickItem *page = openChat(QStringLiteral("Eli Brooks"), world::kEliChat);
    ASSERT_TRUE(page);
    QQuickItem *field = waitShown(QStringLiteral("composerField"), page);
    ASSERT_TRUE(field);
    const auto photoSends = [] {
        qsizetype count = 0;
        for (const QJsonObject &r : requestsOf("sendMessage"))
            count += r["input_message_content"]["@type"].toString() == u"inputMessagePhoto";
        return count;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const qsizetype before = photoSends();
        QImage image(40 + i, 30, QImage::Format_RGB32);
        image.fill(QColor(20 * i, 160, 90));
        QGuiApplication::clipboard()->setImage(image);
        tap(field);
        press(Qt::Key_V, Qt::ControlModifier);
        QQuickItem *send = waitShown(QStringLiteral("sendSheetSend"));
        ASSERT_TRUE(send) << "the paste opened no send sheet";
        EXPECT_FALSE(field->hasActiveFocus()) << "the composer took the keyboard from the sheet";
        tap(send);
        EXPECT_TRUE(waitUntil([&] { return photoSends() == before + 1; })) << "no photo sent";
        EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("sendSheetSend")); }));
    }
    backToStart();
}

// Ctrl+F after the image viewer closed opens the search of the chat, not the search of
// everything.
TEST_F(Keys, CtrlFAfterTheImageViewerSearchesTheChat)
{
    QQuickItem *page = openChat(QStringLiteral("Dana Cole"), world::kDanaChat);
    ASSERT_TRUE(page);
    const qint64 photo = messageOf(world::kDanaChat, "messagePhoto", QStringLiteral("The view from the top"));
    ASSERT_NE(photo, 0);
    QQuickItem *picture = inRow(page, photo, QStringLiteral("mediaPicture"));
    ASSERT_TRUE(picture);
    tap(picture);
    ASSERT_TRUE(waitReached(OpenerRegistry::ImageViewer));
    ASSERT_TRUE(waitShown(QStringLiteral("fullImageViewer")));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return !shown(QStringLiteral("fullImageViewer")); }));
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(waitShown(QStringLiteral("chatSearchField"), page)) << "Ctrl+F opens no search of the chat";
    EXPECT_FALSE(waitReached(OpenerRegistry::Search, 0)) << "Ctrl+F opened the search of everything";
    shot(QStringLiteral("chat-search-after-viewer"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("chatSearchField"), page); }));
    EXPECT_TRUE(chatOpen(world::kDanaChat)) << "Escape on the search bar closed the conversation";
    backToStart();
}

// Quote from the message menu puts the keys into the composer; a click on an emoji of the
// panel leaves them there, so that Enter sends.
TEST_F(Keys, ReplyAndEmojiClicksLeaveTheKeysInTheComposer)
{
    QQuickItem *page = openChat(QStringLiteral("Gus Ortiz"), world::kGusChat);
    ASSERT_TRUE(page);
    QQuickItem *field = waitShown(QStringLiteral("composerField"), page);
    ASSERT_TRUE(field);
    chooseFromMenu(newestBubble(page, world::kGusChat), MessageAction::reply);
    ASSERT_TRUE(waitShown(QStringLiteral("composerBanner"), page)) << "no reply banner";
    // An earlier test may have left a draft here.
    const QString draft = field->property("text").toString();
    typeText(QStringLiteral("Sure"));
    EXPECT_TRUE(waitUntil([&] { return field->property("text").toString() == draft + QStringLiteral("Sure"); }))
        << "typed after Quote, the field holds \"" << field->property("text").toString().toStdString() << "\"";
    shot(QStringLiteral("reply-typed"));

    tapNamed(QStringLiteral("composerEmojiToggle"), page);
    QQuickItem *emoji = waitShown(QStringLiteral("emojiCell"), page);
    ASSERT_TRUE(emoji) << "the emoji panel shows no emoji";
    tap(emoji);
    EXPECT_TRUE(waitUntil([&] { return field->property("text").toString().size() > draft.size() + 4; }))
        << "no emoji inserted";
    const QString withEmoji = field->property("text").toString();
    shot(QStringLiteral("emoji-picked"));
    const qsizetype before = requestsOf("sendMessage").size();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return requestsOf("sendMessage").size() == before + 1; }))
        << "Enter after an emoji click sent nothing; the field holds \""
        << field->property("text").toString().toStdString() << "\"";
    const QJsonObject sent = requestsOf("sendMessage").last();
    EXPECT_EQ(sent["input_message_content"]["text"]["text"].toString(), withEmoji);
    EXPECT_EQ(sent["chat_id"].toInteger(), world::kGusChat);
    EXPECT_FALSE(sent["reply_to"].toObject().isEmpty()) << "the reply was lost";
    backToStart();
}

// Tab in the table editor moves to the next cell; Tab from the checklist's last task makes
// a new task rather than going back to the title.
TEST_F(Keys, TabMovesThroughTableCellsAndChecklistTasks)
{
    QQuickItem *page = openChat(QStringLiteral("Gus Ortiz"), world::kGusChat);
    ASSERT_TRUE(page);

    tapNamed(QStringLiteral("composerIcon_more"), page);
    tapNamed(QStringLiteral("composerTile_richText"), page);
    tapNamed(QStringLiteral("richInsertTable"));
    QQuickItem *first = waitShown(QStringLiteral("tableCell"));
    ASSERT_TRUE(first) << "no table";
    tap(first);
    press(Qt::Key_End);
    typeText(QStringLiteral("a1"));
    press(Qt::Key_Tab);
    press(Qt::Key_End);
    typeText(QStringLiteral("b1"));
    QList<QQuickItem *> cells = allShown(QStringLiteral("tableCell"));
    ASSERT_GE(cells.size(), 2);
    // The header cells start with their column names; the typing goes after them.
    const QString firstCell = cells.at(0)->property("text").toString();
    const QString secondCell = cells.at(1)->property("text").toString();
    EXPECT_TRUE(firstCell.endsWith(u"a1") && !firstCell.contains(u"b1")) << firstCell.toStdString();
    EXPECT_TRUE(secondCell.endsWith(u"b1")) << "Tab did not move to the next cell: " << secondCell.toStdString();
    shot(QStringLiteral("table-tab"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("tableCell")); })) << "Escape kept the rich text sheet";
    EXPECT_TRUE(chatOpen(world::kGusChat));

    tapNamed(QStringLiteral("composerIcon_more"), page);
    tapNamed(QStringLiteral("composerTile_checklist"), page);
    QQuickItem *title = waitShown(QStringLiteral("listComposerTitle"));
    ASSERT_TRUE(title);
    // The title has the keys as the page opens.
    typeText(QStringLiteral("Trip"));
    press(Qt::Key_Tab);
    const int rowsAtStart = int(allShown(QStringLiteral("listComposerEntry")).size());
    for (int i = 0; i < rowsAtStart + 1; ++i) {
        typeText(QStringLiteral("Task%1").arg(i));
        press(Qt::Key_Tab);
    }
    (void)quicktest::waitUntilSettled(window);
    EXPECT_EQ(title->property("text").toString(), u"Trip") << "Tab from the last task went back to the title";
    QStringList tasks;
    for (QQuickItem *entry : allShown(QStringLiteral("listComposerEntry")))
        tasks << entry->property("text").toString();
    EXPECT_GE(tasks.size(), rowsAtStart + 1);
    for (int i = 0; i < rowsAtStart + 1; ++i)
        EXPECT_EQ(tasks.value(i), QStringLiteral("Task%1").arg(i)) << tasks.join(u", ").toStdString();
    shot(QStringLiteral("checklist-tab"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("listComposerTitle")); })) << "Escape kept the checklist";
    EXPECT_TRUE(chatOpen(world::kGusChat));
    backToStart();
}

// By keys alone: Down and Enter on the chat list open a chat whose composer has the keys,
// and Enter sends what was typed.
TEST_F(Keys, TheChatListOpensAChatWhoseComposerTakesTheKeys)
{
    backToStart();
    ASSERT_TRUE(waitShown(QStringLiteral("chatList")));
    // The first row is the sponsored channel, which has no composer; the second a chat.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QQuickItem *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = shown(QStringLiteral("chatPlacePage"));
        return page && shown(QStringLiteral("transcriptRow"), page);
    })) << "Down and Enter opened no chat";
    const qint64 chatId = page->property("chatId").toLongLong();
    QQuickItem *field = waitShown(QStringLiteral("composerField"), page);
    if (!field)
        shot(QStringLiteral("list-by-keys-no-composer"));
    ASSERT_TRUE(field) << "chat " << chatId << " shows no composer";
    EXPECT_TRUE(waitUntil([&] { return field->hasActiveFocus(); })) << "the opened chat's composer has no keys";
    const qsizetype before = requestsOf("sendMessage").size();
    typeText(QStringLiteral("By keys"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return requestsOf("sendMessage").size() == before + 1; })) << "nothing sent";
    const QJsonObject sent = requestsOf("sendMessage").last();
    EXPECT_EQ(sent["chat_id"].toInteger(), chatId);
    EXPECT_EQ(sent["input_message_content"]["text"]["text"].toString(), u"By keys");
    shot(QStringLiteral("list-by-keys"));
    backToStart();
}

// By keys alone in the settings: Tab reaches a hub row with its focus ring, Enter opens its
// page, Tab reaches a switch there and Space turns it; Escape closes the page, then the hub.
TEST_F(Keys, TheSettingsHubAndAPageWorkByKeyboard)
{
    backToStart();
    tapNamed(QStringLiteral("myAvatar"));
    tapNamed(QStringLiteral("profileSettings"));
    QQuickItem *hub = waitShown(QStringLiteral("settingsHub"));
    ASSERT_TRUE(hub);
    const auto tabTo = [](const QString &name) {
        for (int i = 0; i < 60; ++i) {
            QQuickItem *item = shown(name);
            if (item && item->hasActiveFocus())
                return item;
            press(Qt::Key_Tab);
        }
        return static_cast<QQuickItem *>(nullptr);
    };
    QQuickItem *row = tabTo(QStringLiteral("hubRow_general"));
    ASSERT_TRUE(row) << "Tab does not reach the General row";
    shot(QStringLiteral("hub-row-focused"));
    press(Qt::Key_Return);
    const QPointer<QQuickItem> page = waitShown(QStringLiteral("generalSettingsView"));
    ASSERT_TRUE(page) << "Enter on the row opened no page";
    QQuickItem *toggle = tabTo(QStringLiteral("openAtLatestRow"));
    ASSERT_TRUE(toggle) << "Tab does not reach the page's switch";
    const bool was = toggle->property("value").toBool();
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return toggle->property("value").toBool() != was; })) << "Space did not turn it";
    shot(QStringLiteral("page-switch-by-keys"));
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return toggle->property("value").toBool() == was; }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !page || !page->isVisible(); })) << "Escape kept the page";
    EXPECT_TRUE(shown(QStringLiteral("settingsHub"))) << "Escape closed the hub with the page";
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("settingsHub")); }));
}
