// The conversation screen over the scripted world: where it opens, that older pages do not
// move what is on screen, arrivals, keys, and the loading and closing cases.
#include "chat/composer/composer_view_model.h"
#include "chat/conversation/conversation_navigator.h"
#include "chat/conversation/conversation_session.h"
#include "chat/conversation/message_menu_controller.h"
#include "chat/conversation/replies_sheet_model.h"
#include "chat/conversation/selection_model.h"
#include "chat/conversation/transcript_model.h"
#include "chat/conversation/transcript_scroller.h"
#include "components/client_context.h"
#include "components/toast.h"
#include "conversation_fixture.h"
#include "recording_backend.h"
#include "settings/proxy_secret_store.h"
#include "settings/topic_group_display_mode.h"
#include "support/loopback_http_server.h"
#include "support/quick_settle.h"
#include "support/recording_prompts.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"
#include "translation/translation_controller.h"

#include "support/decoy_lock.h"
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <functional>

namespace {

constexpr qint64 kPeer = 100002; // 300 messages, everything read
constexpr qint64 kUnreadPeer = 100003; // 300 messages, the newest 20 incoming ones unread
constexpr qint64 kShortPeer = 100004; // 3 messages
constexpr qint64 kFewUnreadPeer = 100005; // 300 messages, the newest 3 incoming ones unread
constexpr int kLong = 300;

class ConversationScreenTest : public ConversationTest {
protected:
    QJsonObject world() override
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = QStringLiteral("Alex");
        WorldBuilder b(me);
        const QList<std::pair<qint64, QString>> people = {{kPeer, QStringLiteral("Dana")},
                                                          {kUnreadPeer, QStringLiteral("Eli")},
                                                          {kShortPeer, QStringLiteral("Fay")},
                                                          {kFewUnreadPeer, QStringLiteral("Gus")}};
        for (const auto &[id, name] : people) {
            WorldBuilder::UserSpec u;
            u.id = id;
            u.firstName = name;
            b.addUser(u);
        }
        b.addPrivateChat(kPeer);
        b.addTextMessages(kPeer, kLong, {kPeer, world::kMe}, QStringLiteral("Long talk, message"));
        WorldBuilder::ChatSetup unread;
        unread.unreadCount = 20;
        b.addPrivateChat(kUnreadPeer, unread);
        b.addTextMessages(kUnreadPeer, kLong, {kUnreadPeer, world::kMe}, QStringLiteral("Catching up, line"));
        b.addPrivateChat(kShortPeer);
        b.addTextMessages(kShortPeer, 3, {kShortPeer}, QStringLiteral("Short"));
        WorldBuilder::ChatSetup few;
        few.unreadCount = 3;
        b.addPrivateChat(kFewUnreadPeer, few);
        b.addTextMessages(kFewUnreadPeer, kLong, {kFewUnreadPeer, world::kMe}, QStringLiteral("Almost read, line"));
        return b.build();
    }

    void SetUp() override
    {
        ConversationTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        TranscriptScroller::clearSessionSnapshots();
    }

    void TearDown() override
    {
        view.reset();
        display.reset();
        theme.reset();
        ConversationTest::TearDown();
    }

    // Shows a conversation screen and waits until it has taken its first position.
    // positioned false: returns without waiting for the first position.
    QQuickItem *open(qint64 chatId, bool openAtLatest, qint64 focus = 0, QSize size = {480, 720},
                     bool positioned = true)
    {
        view = std::make_unique<QQuickView>();
        ClientContext::install(*view->engine(), client.get());
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        auto *component = new QQmlComponent(view->engine(), view.get());
        component->setData(
            QStringLiteral("import QtQuick\nimport Vesk.Chat.Conversation\n"
                           "ConversationScreen { chatId: %1; title: \"Chat\"; openAtLatest: %2; "
                           "focusMessageId: %3; closeHandler: () => closed = true\n"
                           "property bool closed: false\n"
                           "property var lastTopic: null; onOpenTopicMode: topicId => lastTopic = topicId }")
                .arg(chatId)
                .arg(openAtLatest ? "true" : "false")
                .arg(focus ? QString::number(focus) : QStringLiteral("null"))
                .toUtf8(),
            QUrl(QStringLiteral("qrc:/test/Screen.qml")));
        if (!component->isReady()) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(component->create());
        if (!item) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        view->setContent(QUrl(), component, item);
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        screen = item;
        scroller = item->property("scroller").value<TranscriptScroller *>();
        transcript = item->property("transcript").value<TranscriptModel *>();
        list = item->property("transcriptView").value<QQuickItem *>();
        chat = item->property("chat").value<ChatViewModel *>();
        QObject *bars = item->property("barsLayer").value<QObject *>();
        navigator = bars ? bars->property("navigator").value<ConversationNavigator *>() : nullptr;
        if (!scroller || !transcript || !list || !chat || !navigator) {
            ADD_FAILURE() << "screen parts missing";
            return nullptr;
        }
        if (positioned) {
            EXPECT_TRUE(waitUntil([&] { return scroller->positioned(); }));
        }
        settle();
        return item;
    }

    // Viewport y of the row holding the message; nan when it is not built.
    double rowY(qint64 messageId) const
    {
        QQuickItem *item = rowItem(transcript->rowOfMessage(messageId));
        return item ? item->y() - list->property("contentY").toDouble() : std::nan("");
    }
    QQuickItem *rowItem(int row) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        return item;
    }
    void layout() const
    {
        QMetaObject::invokeMethod(list, "forceLayout");
        QCoreApplication::processEvents();
    }

    void shot(const QString &name)
    {
        const QString dir
            = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/chat_conversation");
        QDir().mkpath(dir);
        for (const AppearanceMode::Value mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            theme->setMode(mode);
            EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
            const QString suffix = mode == AppearanceMode::Dark ? QStringLiteral("-dark") : QStringLiteral("-light");
            EXPECT_TRUE(view->grabWindow().save(dir + u'/' + name + suffix + QStringLiteral(".png")));
        }
        theme->setMode(AppearanceMode::Light);
    }

    qint64 newestId(qint64 chatId) const { return worldIds(chatId).last(); }

    // Visible items by object name through the visual tree (delegates and popups included).
    QList<QQuickItem *> shown(const char *name) const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item || !item->isVisible())
                return;
            if (item->objectName() == QLatin1String(name))
                found << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(view->contentItem());
        return found;
    }

    // The bubble of a shown message.
    QQuickItem *bubbleOf(qint64 messageId) const
    {
        QQuickItem *row = rowItem(transcript->rowOfMessage(messageId));
        return row ? row->findChild<QQuickItem *>(QStringLiteral("bubbleArea")) : nullptr;
    }
    void clickOn(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) const
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), button, mods, centre.toPoint());
    }
    QQuickItem *firstShown(const char *name) const
    {
        const QList<QQuickItem *> items = shown(name);
        return items.isEmpty() ? nullptr : items.first();
    }
    // Right click on the bubble; true once the menu is open for it.
    bool openMenuOn(qint64 messageId)
    {
        auto *menu = screen->property("messageMenu").value<MessageMenuController *>();
        clickOn(bubbleOf(messageId), Qt::RightButton);
        // Open, and laid out: its surface has taken the height of its rows of actions.
        return waitUntil([&] {
                   QQuickItem *surface = firstShown("messageMenu");
                   return menu->isOpen() && surface && surface->height() > 24
                       && quicktest::waitUntilSettled(view.get());
               })
            && menu->messageId() == messageId;
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QQuickView> view;
    QQuickItem *screen = nullptr;
    QQuickItem *list = nullptr;
    TranscriptScroller *scroller = nullptr;
    ConversationNavigator *navigator = nullptr;
    TranscriptModel *transcript = nullptr;
    ChatViewModel *chat = nullptr;
};

} // namespace

TEST_F(ConversationScreenTest, OpensAtTheLatestMessageAndFollowsArrivalsOnlyAtTheBottom)
{
    ASSERT_TRUE(open(kPeer, true));
    EXPECT_EQ(scroller->lastVisibleMessageId(), newestId(kPeer));
    EXPECT_TRUE(scroller->atBottom());
    EXPECT_FALSE(navigator->jumpButtonVisible());
    EXPECT_EQ(scroller->geometry().toBottom(), 0);
    // The newest row ends at the list's bottom margin.
    QQuickItem *newest = rowItem(0);
    ASSERT_TRUE(newest);
    EXPECT_DOUBLE_EQ(rowY(newestId(kPeer)) + newest->height(), list->height() - 8);
    auto *loading = screen->findChild<QQuickItem *>(QStringLiteral("transcriptLoading"));
    ASSERT_TRUE(loading);
    EXPECT_FALSE(loading->isVisible());
    shot(QStringLiteral("conversation-at-latest"));

    // At the bottom, a new message is followed.
    fake.world().pushIncomingMessage(kPeer, td::senderUser(kPeer), td::textContent(td::formattedText("Still there?")));
    ASSERT_TRUE(waitUntil([&] { return scroller->lastVisibleMessageId() == newestId(kPeer); }));
    EXPECT_EQ(navigator->newMessagesBelowCount(), 0);
    EXPECT_EQ(scroller->geometry().toBottom(), 0);

    // Further up, it is counted and nothing on screen moves.
    scroller->jumpTo(scroller->geometry().maxOffset - 300);
    layout();
    const qint64 top = scroller->firstVisibleMessageId();
    const double topY = rowY(top);
    fake.world().pushIncomingMessage(kPeer, td::senderUser(kPeer), td::textContent(td::formattedText("Hello?")));
    ASSERT_TRUE(waitUntil([&] { return navigator->newMessagesBelowCount() == 1; }));
    layout();
    EXPECT_EQ(scroller->firstVisibleMessageId(), top);
    EXPECT_DOUBLE_EQ(rowY(top), topY);
    EXPECT_TRUE(navigator->jumpButtonVisible());
    EXPECT_FALSE(scroller->atBottom());

    // The jump to the bottom clears the counter.
    QMetaObject::invokeMethod(screen, "scrollToBottom");
    EXPECT_TRUE(waitUntil([&] { return navigator->newMessagesBelowCount() == 0; }));
    EXPECT_EQ(scroller->lastVisibleMessageId(), newestId(kPeer));
}

TEST_F(ConversationScreenTest, AtTheLatestMessageTheNewestRowStaysAtTheBottomWhileThingsSettle)
{
    ASSERT_TRUE(open(kPeer, true));
    auto *session = screen->property("session").value<ConversationSession *>();
    const qint64 newest = newestId(kPeer);
    auto newestEnd = [&] {
        layout();
        QQuickItem *row = rowItem(0);
        return row ? rowY(newest) + row->height() : std::nan("");
    };
    // The composer grows (a reply banner): the viewport shrinks from below.
    session->reply(newest);
    ASSERT_TRUE(waitUntil([&] { return session->hasReply(); }));
    settle();
    EXPECT_DOUBLE_EQ(newestEnd(), list->height() - 8);
    // The newest message grows.
    QString longText;
    for (int i = 0; i < 12; ++i)
        longText += QStringLiteral("A much longer line of text than before. ");
    const double before = rowItem(0)->height();
    client->send(
        QJsonObject{{"@type", "editMessageText"},
                    {"chat_id", kPeer},
                    {"message_id", newest},
                    {"input_message_content", td::obj("inputMessageText", {{"text", td::formattedText(longText)}})}});
    ASSERT_TRUE(waitUntil([&] { return rowItem(0) && rowItem(0)->height() > before; }));
    settle();
    EXPECT_DOUBLE_EQ(newestEnd(), list->height() - 8);
    EXPECT_EQ(scroller->lastVisibleMessageId(), newest);
}

TEST_F(ConversationScreenTest, ARightClickOnABubbleOpensTheMenuWhoseActionsReachTheChat)
{
    ASSERT_TRUE(open(kPeer, true, 0, {800, 600}));
    auto *menu = screen->property("messageMenu").value<MessageMenuController *>();
    auto *session = screen->property("session").value<ConversationSession *>();
    ASSERT_TRUE(menu && session);
    const QList<qint64> ids = worldIds(kPeer);
    const qint64 newest = ids.last();

    // Opened at the bubble, inside the window.
    ASSERT_TRUE(openMenuOn(newest));
    QQuickItem *surface = firstShown("messageMenu");
    const QRectF bubble
        = bubbleOf(newest)->mapRectToScene(QRectF(0, 0, bubbleOf(newest)->width(), bubbleOf(newest)->height()));
    const QRectF placed = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
    EXPECT_TRUE(QRectF(0, 0, 800, 600).contains(placed));
    EXPECT_LE(placed.bottom(), bubble.top() + 1) << "the newest bubble is at the bottom: the menu goes above it";
    shot(QStringLiteral("conversation-message-menu"));

    // Quote: the composer replies to the message; it stays in view above the grown composer.
    clickOn(firstShown("menuAction_reply"));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(session->hasReply());
    settle();

    // Copy: the untrimmed text is on the clipboard.
    ASSERT_TRUE(openMenuOn(newest));
    clickOn(firstShown("menuAction_copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), chat->messageById(newest)->text);

    // Select text: the sheet opens with the whole text selected; Escape closes it.
    ASSERT_TRUE(openMenuOn(newest));
    clickOn(firstShown("menuAction_text"));
    ASSERT_TRUE(waitUntil([&] { return firstShown("selectionSheetField") != nullptr; }));
    QQuickItem *field = firstShown("selectionSheetField");
    EXPECT_EQ(field->property("selectedText").toString(), QString(chat->messageById(newest)->text));
    EXPECT_TRUE(field->hasActiveFocus());
    // The whole sheet stays inside the window.
    QQuickItem *sheetPanel = firstShown("selectionSheetPanel");
    ASSERT_TRUE(sheetPanel);
    const QRectF sheetRect = sheetPanel->mapRectToScene(QRectF(0, 0, sheetPanel->width(), sheetPanel->height()));
    EXPECT_TRUE(QRectF(0, 0, view->width(), view->height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sheetRect))
        << sheetRect.x() << "," << sheetRect.y() << " " << sheetRect.width() << "x" << sheetRect.height();
    const QRectF fieldRect = field->mapRectToScene(QRectF(0, 0, field->width(), std::min(field->height(), 40.0)));
    EXPECT_TRUE(sheetRect.contains(fieldRect));
    shot(QStringLiteral("conversation-text-selection"));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return firstShown("selectionSheetField") == nullptr; }));
    EXPECT_TRUE(screen->isVisible());

    // Delete: the dialog, then the request for that message.
    ASSERT_TRUE(openMenuOn(newest));
    clickOn(firstShown("menuAction_delete"));
    ASSERT_TRUE(waitUntil([&] { return firstShown("deleteConfirm") != nullptr; }));
    shot(QStringLiteral("conversation-delete-dialog"));
    clickOn(firstShown("deleteConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !sent(QStringLiteral("deleteMessages")).isEmpty(); }));
    const QJsonObject deleted = sent(QStringLiteral("deleteMessages")).last().request;
    EXPECT_EQ(deleted.value("chat_id").toInteger(), kPeer);
    EXPECT_EQ(deleted.value("message_ids").toArray(), QJsonArray{newest});

    // Forward: the chat picker, then the forward to the picked chat.
    const qint64 other = ids.at(ids.size() - 2);
    ASSERT_TRUE(waitUntil([&] { return firstShown("deleteConfirm") == nullptr; }));
    settle();
    ASSERT_TRUE(waitUntil([&] { return bubbleOf(other) != nullptr; }));
    ASSERT_TRUE(openMenuOn(other));
    clickOn(firstShown("menuAction_forward"));
    QQuickItem *target = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *row : shown("chatPickerRow"))
            for (QQuickItem *text : row->findChildren<QQuickItem *>())
                if (text->property("text").toString() == QStringLiteral("Fay"))
                    target = row;
        return target != nullptr;
    }));
    shot(QStringLiteral("conversation-forward-picker"));
    clickOn(target);
    ASSERT_TRUE(waitUntil([&] { return !sent(QStringLiteral("forwardMessages")).isEmpty(); }));
    const QJsonObject forwarded = sent(QStringLiteral("forwardMessages")).last().request;
    EXPECT_EQ(forwarded.value("chat_id").toInteger(), kShortPeer);
    EXPECT_EQ(forwarded.value("from_chat_id").toInteger(), kPeer);
    EXPECT_EQ(forwarded.value("message_ids").toArray(), QJsonArray{other});
    EXPECT_TRUE(waitUntil([&] { return firstShown("chatPickerPage") == nullptr; }));
}

TEST_F(ConversationScreenTest, SelectionModeTogglesByClickAndOffersNoMenu)
{
    ASSERT_TRUE(open(kPeer, true, 0, {800, 600}));
    auto *menu = screen->property("messageMenu").value<MessageMenuController *>();
    auto *selection = screen->property("selection").value<SelectionModel *>();
    ASSERT_TRUE(menu && selection);
    const QList<qint64> ids = worldIds(kPeer);
    const qint64 newest = ids.last();
    const qint64 older = ids.at(ids.size() - 3);
    ASSERT_TRUE(openMenuOn(newest));
    clickOn(firstShown("menuAction_select"));
    ASSERT_TRUE(selection->active());
    EXPECT_FALSE(menu->isOpen());
    ASSERT_TRUE(waitUntil([&] { return firstShown("selectionBar") && firstShown("selectionHeader"); }));
    EXPECT_FALSE(firstShown("composerBar"));

    // A click adds, a right click toggles too and opens no menu, Shift+click adds the range.
    clickOn(bubbleOf(older));
    EXPECT_EQ(selection->orderedSelectedIds(), (QList<qint64>{older, newest}));
    clickOn(bubbleOf(older), Qt::RightButton);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(selection->orderedSelectedIds(), QList<qint64>{newest});
    clickOn(bubbleOf(older), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selection->orderedSelectedIds(), (QList<qint64>{older, ids.at(ids.size() - 2), newest}));
    const QList<QQuickItem *> circles = shown("selectionCircle");
    EXPECT_FALSE(circles.isEmpty());
    shot(QStringLiteral("conversation-selection"));

    // Delete asks first; Cancel in the header leaves the mode.
    auto dialogOpen = [&] {
        QObject *dialog = view->contentItem()->findChild<QObject *>(QStringLiteral("confirmDialog"));
        return dialog && dialog->property("opened").toBool();
    };
    clickOn(firstShown("selectionDelete"));
    ASSERT_TRUE(waitUntil(dialogOpen));
    // The barrier answers no.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 300));
    ASSERT_TRUE(waitUntil([&] { return !dialogOpen(); }));
    EXPECT_TRUE(sent(QStringLiteral("deleteMessages")).isEmpty());
    EXPECT_TRUE(selection->active());
    clickOn(firstShown("selectionCancel"));
    EXPECT_FALSE(selection->active());
    EXPECT_TRUE(waitUntil([&] { return firstShown("composerBar") != nullptr; }));
}

TEST_F(ConversationScreenTest, AnOlderPageLeavesTheTopMessageStillToThePixel)
{
    ASSERT_TRUE(open(kPeer, true));
    const int before = transcript->count();
    // Near the top of the loaded window, as a reader scrolling back is.
    scroller->jumpTo(120);
    layout();
    const qint64 top = scroller->firstVisibleMessageId();
    const double topY = rowY(top);
    const double contentY = list->property("contentY").toDouble();
    ASSERT_FALSE(std::isnan(topY));
    ASSERT_TRUE(awaitTask(chat->loadOlder()));
    ASSERT_GT(transcript->count(), before);
    for (int frame = 0; frame < 3; ++frame) {
        layout();
        ASSERT_TRUE(quicktest::waitForFrame(view.get()));
        EXPECT_EQ(scroller->firstVisibleMessageId(), top);
        EXPECT_DOUBLE_EQ(rowY(top), topY) << "frame " << frame;
        EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), contentY);
    }
    // The rows above are now there to scroll to.
    EXPECT_GT(scroller->geometry().offset, 120);
    shot(QStringLiteral("conversation-after-older-page"));

    // A wheel turn up near the top loads the next page by itself.
    const int loaded = transcript->count();
    scroller->jumpTo(300);
    layout();
    const QPointF at(list->width() / 2, list->height() / 2);
    const QPointF global = list->mapToGlobal(at);
    QWheelEvent wheel(list->mapToScene(at), global, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_TRUE(waitUntil([&] { return transcript->count() > loaded; }));
}

TEST_F(ConversationScreenTest, OpensAtTheFirstUnreadWithTheDividerAtTwelvePercent)
{
    ASSERT_TRUE(open(kUnreadPeer, false));
    const int row = transcript->unreadDividerRow();
    ASSERT_GE(row, 0);
    const qint64 firstUnread = transcript->firstMessageIdAt(row);
    EXPECT_GT(firstUnread, chat->lastReadInboxId());
    EXPECT_NEAR(rowY(firstUnread), 0.12 * list->height(), 0.5);
    ASSERT_EQ(shown("unreadDivider").size(), 1);
    shot(QStringLiteral("conversation-first-unread"));
}

// Opened at the first unread message: the chat is read once its newest message is on
// screen, and while the reader is above, the banner counts what waits below and one tap
// on it reaches the newest message and reads the chat.
TEST_F(ConversationScreenTest, OpenedAtTheFirstUnreadTheChatIsReadAtTheBottom)
{
    ASSERT_TRUE(open(kFewUnreadPeer, false));
    EXPECT_FALSE(chat->detachedFromLatest()) << "the window reaches the newest message";
    ASSERT_TRUE(waitUntil([&] { return !sent("viewMessages").isEmpty(); }));
    EXPECT_EQ(sent("viewMessages").last().request.value("message_ids").toArray().at(0).toInteger(),
              newestId(kFewUnreadPeer));
    ASSERT_TRUE(waitUntil([&] { return fake.world().chat(kFewUnreadPeer).value("unread_count").toInt() == 0; }));
    EXPECT_EQ(chat->unreadCount(), 0);
    EXPECT_LT(transcript->unreadDividerRow(), 0) << "a read chat has no divider";
    view.reset();
    settle();
    const qsizetype viewed = sent("viewMessages").size();

    ASSERT_TRUE(open(kUnreadPeer, false));
    EXPECT_EQ(sent("viewMessages").size(), viewed) << "nothing more is read while the newest messages are below";
    ASSERT_TRUE(waitUntil([&] { return navigator->bannerVisible(); }));
    EXPECT_EQ(navigator->bannerCount(), 20);
    EXPECT_TRUE(navigator->bannerPointsDown());
    EXPECT_FALSE(navigator->jumpButtonVisible()) << "the banner takes the corner";
    shot(QStringLiteral("conversation-new-messages-banner"));
    ASSERT_EQ(shown("newMessagesBanner").size(), 1);
    clickOn(shown("newMessagesBanner").first());
    ASSERT_TRUE(waitUntil([&] { return scroller->lastVisibleMessageId() == newestId(kUnreadPeer); }));
    ASSERT_TRUE(waitUntil([&] { return fake.world().chat(kUnreadPeer).value("unread_count").toInt() == 0; }));
    // Both go once the scroll has settled at the bottom.
    EXPECT_TRUE(waitUntil([&] { return !navigator->bannerVisible() && !navigator->jumpButtonVisible(); }))
        << "toBottom " << scroller->geometry().toBottom() << " positioned " << scroller->positioned() << " detached "
        << chat->detachedFromLatest() << " banner " << navigator->bannerVisible();
}

TEST_F(ConversationScreenTest, OpensAtAFocusMessageAtThirtyPercent)
{
    const qint64 focus = worldIds(kPeer).at(150);
    ASSERT_TRUE(open(kPeer, true, focus));
    EXPECT_NEAR(rowY(focus), 0.3 * list->height(), 0.5);
    EXPECT_TRUE(chat->detachedFromLatest());
    // Opened at a message: nothing is saved for the next opening.
    view.reset();
    EXPECT_FALSE(TranscriptScroller::sessionSnapshot(kPeer));
}

TEST_F(ConversationScreenTest, AMissingFocusMessageOpensAtTheLatestWithANotice)
{
    const qint64 gone = newestId(kPeer) + (qint64(1) << 30);
    ASSERT_TRUE(open(kPeer, false, gone));
    // The notice was raised before the position was taken; the screen shows the latest.
    ASSERT_TRUE(waitUntil([&] { return scroller->lastVisibleMessageId() == newestId(kPeer); }));
    EXPECT_TRUE(scroller->atBottom());
}

TEST_F(ConversationScreenTest, ReopeningRestoresTheOffsetOfThisRun)
{
    ASSERT_TRUE(open(kPeer, false));
    scroller->jumpTo(scroller->geometry().maxOffset - 700);
    layout();
    scroller->viewMoved();
    const qint64 top = scroller->firstVisibleMessageId();
    const double toBottom = scroller->geometry().toBottom();
    view.reset();
    ASSERT_TRUE(TranscriptScroller::sessionSnapshot(kPeer));
    EXPECT_DOUBLE_EQ(*TranscriptScroller::sessionSnapshot(kPeer), toBottom);

    ASSERT_TRUE(open(kPeer, false));
    EXPECT_DOUBLE_EQ(scroller->geometry().toBottom(), toBottom);
    EXPECT_EQ(scroller->firstVisibleMessageId(), top);
    view.reset();
    // With open-at-latest the snapshot is ignored.
    ASSERT_TRUE(open(kPeer, true));
    EXPECT_TRUE(scroller->atBottom());
}

// A place further up than the reopening brings back leaves the view at the top of what came:
// the older messages still load there, although no wheel can move the list up.
TEST_F(ConversationScreenTest, AReopeningShortOfItsPlaceLoadsOlderAtTheTop)
{
    ASSERT_TRUE(open(kPeer, false));
    // The whole history loaded, the view at its top.
    while (chat->visibleMessages().size() < kLong) {
        ASSERT_TRUE(waitUntil([&] { return chat->canLoadOlder(); }));
        const qsizetype before = chat->visibleMessages().size();
        chat->requestOlder();
        ASSERT_TRUE(waitUntil([&] { return chat->visibleMessages().size() > before; }));
    }
    layout();
    scroller->jumpTo(0);
    layout();
    scroller->viewMoved();
    view.reset();

    ASSERT_TRUE(open(kPeer, false));
    ASSERT_LT(chat->visibleMessages().size(), kLong) << "the reopening brought every message back";
    EXPECT_TRUE(waitUntil([&] {
        layout();
        return !chat->canLoadOlder() || scroller->geometry().offset >= TranscriptPositioning::kLoadOlder;
    })) << "stuck "
        << scroller->geometry().offset << " from the top with older messages to come";
}

TEST_F(ConversationScreenTest, ShortChatsSitAtTheBottom)
{
    ASSERT_TRUE(open(kShortPeer, false));
    EXPECT_EQ(transcript->count(), 3);
    EXPECT_EQ(scroller->geometry().maxOffset, 0);
    EXPECT_EQ(scroller->lastVisibleMessageId(), newestId(kShortPeer));
    EXPECT_EQ(scroller->firstVisibleMessageId(), worldIds(kShortPeer).first());
    EXPECT_TRUE(scroller->atBottom());
    // Down at the bottom of the list, not under the header.
    QQuickItem *newest = rowItem(0);
    ASSERT_TRUE(newest);
    EXPECT_NEAR(rowY(newestId(kShortPeer)) + newest->height(), list->height() - 8, 0.5);
    shot(QStringLiteral("conversation-short"));
}

TEST_F(ConversationScreenTest, PageKeysScrollWithinTheLoadedWindow)
{
    ASSERT_TRUE(open(kPeer, true));
    // The keys of the screen, not of the composer's field.
    list->forceActiveFocus();
    QSignalSpy finished(scroller, &TranscriptScroller::pageScrollFinished);
    auto press = [&](Qt::Key key) {
        const int seen = int(finished.size());
        QTest::keyClick(view.get(), key);
        return waitUntil([&] { return finished.size() > seen; });
    };
    const TranscriptPositioning::Geometry start = scroller->geometry();
    ASSERT_TRUE(press(Qt::Key_PageUp));
    EXPECT_NEAR(scroller->geometry().offset, start.offset - 0.85 * list->height(), 0.5);
    // Back down: at the loaded bottom, and Page Down there stays there.
    ASSERT_TRUE(press(Qt::Key_PageDown));
    EXPECT_LE(scroller->geometry().toBottom(), TranscriptPositioning::kAtBottom);
    ASSERT_TRUE(press(Qt::Key_PageDown));
    EXPECT_NEAR(scroller->geometry().toBottom(), 0, 0.5);
    // Home reaches the oldest loaded message; near the top the next older page loads.
    const qint64 oldest = chat->visibleMessages().first()->id;
    ASSERT_TRUE(press(Qt::Key_Home));
    layout();
    EXPECT_LE(scroller->firstVisibleMessageId(), oldest);
    ASSERT_TRUE(press(Qt::Key_End));
    layout();
    EXPECT_NEAR(scroller->geometry().toBottom(), 0, 0.5);
    EXPECT_EQ(scroller->lastVisibleMessageId(), newestId(kPeer));
}

TEST_F(ConversationScreenTest, InlineButtonsAskTheBotOrOpenTheirLink)
{
    ASSERT_TRUE(open(kPeer, true));
    auto *session = screen->property("session").value<ConversationSession *>();
    ASSERT_TRUE(session);
    ToastCenter toasts;
    toasts.setWindow(view.get());
    const qint64 id = newestId(kPeer);
    MessageButton callback{QStringLiteral("Vote"), QStringLiteral("inlineKeyboardButtonTypeCallback"), std::nullopt,
                           QStringLiteral("dm90ZQ==")};
    MessageButton url{QStringLiteral("Site"), QStringLiteral("inlineKeyboardButtonTypeUrl"),
                      QStringLiteral("https://example.org/x")};
    MessageButton keyboard{QStringLiteral("Reply"), QStringLiteral("keyboardButtonTypeText")};
    keyboard.isKeyboardButton = true;
    chat->messageById(id)->buttonRows = {{keyboard}, {callback, url}};
    QSignalSpy links(session, &ConversationSession::linkRequested);

    // The callback's answer text is shown; the request carries the button's data.
    fake.answer(
        "getCallbackQueryAnswer",
        QJsonObject{{"@type", "callbackQueryAnswer"}, {"text", "Vote counted"}, {"show_alert", false}, {"url", ""}});
    session->pressButton(screen, id, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return toasts.rowCount() == 1; }));
    EXPECT_EQ(toasts.data(toasts.index(0), ToastCenter::MessageRole).toString(), u"Vote counted");
    const QJsonObject request = sent("getCallbackQueryAnswer").last().request;
    EXPECT_EQ(request["chat_id"].toInteger(), kPeer);
    EXPECT_EQ(request["message_id"].toInteger(), id);
    EXPECT_EQ(request["payload"].toObject()["data"].toString(), u"dm90ZQ==");

    // An answer with a link opens it; a refusal says so.
    fake.answer("getCallbackQueryAnswer",
                QJsonObject{{"@type", "callbackQueryAnswer"},
                            {"text", ""},
                            {"show_alert", false},
                            {"url", "https://example.org/game"}});
    session->pressButton(screen, id, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return links.size() == 1; }));
    EXPECT_EQ(links[0][0].toString(), u"https://example.org/game");
    fake.answer("getCallbackQueryAnswer",
                QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "BOT_RESPONSE_TIMEOUT"}});
    session->pressButton(screen, id, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return toasts.rowCount() == 2; }));

    // A link button opens its link; a place with no button does nothing.
    const int asked = int(sent("getCallbackQueryAnswer").size());
    session->pressButton(screen, id, 0, 1);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[1][0].toString(), u"https://example.org/x");
    session->pressButton(screen, id, 1, 0);
    session->pressButton(screen, id, 0, 2);
    session->pressButton(screen, 12345678, 0, 0);
    settle();
    EXPECT_EQ(int(sent("getCallbackQueryAnswer").size()), asked);
    EXPECT_EQ(links.size(), 2);

    // A web-app button opens the sender's web app in this chat, with no failure toast.
    MessageButton webApp{QStringLiteral("Play"), QStringLiteral("inlineKeyboardButtonTypeWebApp"),
                         QStringLiteral("https://example.org/app")};
    chat->messageById(id)->buttonRows = {{webApp}};
    QSignalSpy apps(session, &ConversationSession::miniAppRequested);
    const int shownToasts = toasts.rowCount();
    session->pressButton(screen, id, 0, 0);
    ASSERT_EQ(apps.size(), 1);
    const qint64 sender = chat->messageById(id)->senderId.value_or(0);
    EXPECT_EQ(apps[0][0].toLongLong(), sender);
    EXPECT_EQ(apps[0][1].toString(), u"Play");
    EXPECT_EQ(apps[0][2].toString(), u"https://example.org/app");
    EXPECT_TRUE(apps[0][3].toBool()) << "opened outside the chat";
    settle();
    EXPECT_EQ(toasts.rowCount(), shownToasts);
    EXPECT_EQ(links.size(), 2);
}

// "+1" sends the message again through the chat: a text as text, a photo as a copy; in a
// chat whose messages cost stars it asks first and sends only on a yes, at that price.
TEST_F(ConversationScreenTest, PlusOneRepeatsThroughTheChatAndAsksWhereMessagesCost)
{
    ASSERT_TRUE(open(kPeer, true));
    auto *session = screen->property("session").value<ConversationSession *>();
    ASSERT_TRUE(session);
    RecordingPrompts prompts;
    session->setPrompts(&prompts);
    const qint64 text = newestId(kPeer);
    const QString said = chat->messageById(text)->text;
    const QJsonObject photo = fake.world().pushIncomingMessage(
        kPeer, td::senderUser(kPeer),
        td::photoContent(td::file(9101, 100, QString(), false), td::file(9102, 10, QString(), false), 160, 120));
    const qint64 photoId = photo["id"].toInteger();
    ASSERT_TRUE(waitUntil([&] { return chat->messageById(photoId) != nullptr; }));

    session->repeat(text);
    ASSERT_TRUE(waitUntil([&] { return !sent("sendMessage").isEmpty(); }));
    const QJsonObject again = sent("sendMessage").last().request;
    EXPECT_EQ(again["input_message_content"]["text"]["text"].toString(), said);
    session->repeat(photoId);
    ASSERT_TRUE(waitUntil([&] { return !sent("forwardMessages").isEmpty(); }));
    const QJsonObject copy = sent("forwardMessages").last().request;
    EXPECT_TRUE(copy["send_copy"].toBool());
    EXPECT_TRUE(prompts.questions.isEmpty());

    push(QJsonObject{{"@type", "updateChatPaidMessageStarCount"}, {"chat_id", kPeer}, {"paid_message_star_count", 5}});
    ASSERT_TRUE(waitUntil([&] { return chat->paidMessageStarCount() == 5; }));
    const qsizetype before = sent("sendMessage").size();
    prompts.answers = {false, true};
    session->repeat(text);
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 1; }));
    EXPECT_EQ(prompts.questions.first(), u"composerSendPaidMessageQuestion");
    EXPECT_TRUE(prompts.messages.first().contains(u"5"));
    settle();
    EXPECT_EQ(sent("sendMessage").size(), before) << "sent without a yes";
    session->repeat(text);
    ASSERT_TRUE(waitUntil([&] { return sent("sendMessage").size() == before + 1; }));
    const QJsonObject paid = sent("sendMessage").last().request;
    EXPECT_EQ(paid["options"]["paid_message_star_count"].toInteger(), 5);
}

TEST_F(ConversationScreenTest, ABotCommandTappedInABubbleIsSentToTheChat)
{
    ASSERT_TRUE(open(kPeer, true));
    fake.world().pushIncomingMessage(
        kPeer, td::senderUser(kPeer),
        td::textContent(td::formattedText("Try /help now", {{4, 5, td::entityType("textEntityTypeBotCommand")}})));
    // The text run of the new bubble, and a point on its command.
    std::optional<QPoint> point;
    const std::function<void(QQuickItem *, QList<QQuickItem *> &)> walk
        = [&](QQuickItem *item, QList<QQuickItem *> &out) {
              if (item->inherits("QQuickTextEdit") && item->isVisible())
                  out.append(item);
              for (QQuickItem *child : item->childItems())
                  walk(child, out);
          };
    ASSERT_TRUE(waitUntil([&] {
        QList<QQuickItem *> runs;
        walk(screen, runs);
        for (QQuickItem *item : runs) {
            if (!item->property("text").toString().contains(QStringLiteral("help")))
                continue;
            for (int x = 1; x < int(item->width()) && !point; x += 2) {
                QString link;
                QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                          Q_ARG(qreal, item->height() / 2));
                if (!link.isEmpty())
                    point = item->mapToScene(QPointF(x + 1, item->height() / 2)).toPoint();
            }
        }
        return point.has_value();
    }));
    const qsizetype before = fake.requests().size();
    quicktest::settledClick(view.get(), *point);
    const auto sentHelp = [&] {
        for (const FakeTdRequest &r : fake.requests().mid(before)) {
            if (r.request.value("@type").toString() == "sendMessage" && r.request.value("chat_id").toInteger() == kPeer
                && r.request["input_message_content"]["text"]["text"].toString() == "/help")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(sentHelp));
}

TEST_F(ConversationScreenTest, AHistoryThatNeverAnswersShowsLoadingAndCanBeLeft)
{
    fake.neverAnswer(QStringLiteral("getChatHistory"));
    view = std::make_unique<QQuickView>();
    ClientContext::install(*view->engine(), client.get());
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto *component = new QQmlComponent(view->engine(), view.get());
    component->setData(QStringLiteral("import QtQuick\nimport Vesk.Chat.Conversation\n"
                                      "ConversationScreen { width: 480; height: 720; chatId: %1; title: \"Chat\"\n"
                                      "property bool closed: false; closeHandler: () => closed = true }")
                           .arg(kPeer)
                           .toUtf8(),
                       QUrl(QStringLiteral("qrc:/test/Loading.qml")));
    ASSERT_TRUE(component->isReady()) << component->errorString().toStdString();
    auto *item = qobject_cast<QQuickItem *>(component->create());
    ASSERT_TRUE(item);
    view->setContent(QUrl(), component, item);
    view->resize(480, 720);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto findShown = [&](const char *name) {
        const QList<QQuickItem *> items = shown(name);
        return items.isEmpty() ? nullptr : items.first();
    };
    ASSERT_TRUE(waitUntil([&] { return findShown("transcriptLoading") != nullptr; }));
    QQuickItem *back = findShown("conversationBack");
    ASSERT_TRUE(back);
    const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return item->property("closed").toBool(); }));
    // Leaving closes the chat in TDLib although its history never came.
    view.reset();
    EXPECT_TRUE(waitUntil([&] { return !sent(QStringLiteral("closeChat")).isEmpty(); }));
}

TEST_F(ConversationScreenTest, LeavingKeepsTheChatOpenToJoinButDeletingItClosesIt)
{
    ASSERT_TRUE(open(kPeer, true));
    ToastCenter toasts;
    toasts.setWindow(view.get());
    // Another chat's deletion leaves this one alone; leaving this one offers to join again.
    client->emitLocalUpdate(QJsonObject{{"@type", "veskChatDeleted"}, {"chat_id", kShortPeer}});
    client->emitLocalUpdate(QJsonObject{{"@type", "veskChatLeft"}, {"chat_id", kPeer}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->property("closed").toBool());
    EXPECT_TRUE(chat->canJoin());
    // Its own deletion goes back, with the notice.
    client->emitLocalUpdate(QJsonObject{{"@type", "veskChatDeleted"}, {"chat_id", kPeer}});
    ASSERT_TRUE(waitUntil([&] { return screen->property("closed").toBool(); }));
    ASSERT_EQ(toasts.rowCount(), 1);
    EXPECT_EQ(toasts.data(toasts.index(0), ToastCenter::MessageRole).toString(), "This chat was deleted");
}

namespace {

// The standard world: its forum, groups and channels.
class StandardWorldScreenTest : public ConversationScreenTest {
protected:
    QJsonObject world() override { return standardWorld(); }
};

} // namespace

TEST_F(StandardWorldScreenTest, AForumTitleOpensTheTopicSheet)
{
    // Forums opened as chats until a topic is picked.
    Preferences::setShared(prefs);
    const auto sharedBack = qScopeGuard([] { Preferences::setShared(nullptr); });
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Chat, prefs);
    ASSERT_TRUE(open(world::kHubChat, true));
    ASSERT_TRUE(waitUntil([&] { return chat->isForum(); }));
    auto *session = screen->property("session").value<ConversationSession *>();
    ASSERT_TRUE(session);
    QSignalSpy ready(session, &ConversationSession::topicsReady);
    auto *title = screen->findChild<QQuickItem *>(QStringLiteral("conversationTitleBlock"));
    ASSERT_TRUE(title);
    const QPointF centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return !ready.isEmpty(); }));
    EXPECT_FALSE(chat->forumTopics().isEmpty());
    QList<QQuickItem *> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows = shown("topicRow");
        return rows.size() == chat->forumTopics().size() + 1;
    }));
    shot(QStringLiteral("conversation-topic-sheet"));
    // "All topics" opens the topic feed without a topic.
    QQuickItem *all = rows.first();
    for (QQuickItem *row : rows) {
        if (row->mapToScene({0, 0}).y() < all->mapToScene({0, 0}).y())
            all = row;
    }
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      all->mapToScene(QPointF(all->width() / 2, all->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !screen->property("lastTopic").isNull(); }));
    EXPECT_EQ(screen->property("lastTopic").toLongLong(), 0);
    EXPECT_EQ(TopicGroupDisplayPreference::load(prefs), TopicGroupDisplayMode::Channel);
}

TEST_F(ConversationScreenTest, FilesDroppedOnTheConversationOpenTheSendSheet)
{
    QQuickItem *item = open(kShortPeer, true);
    ASSERT_NE(item, nullptr);
    QTemporaryDir dir;
    QFile file(dir.filePath("plan.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n%%EOF\n");
    file.close();
    QDir(dir.path()).mkdir("folder");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(dir.filePath("folder")),
                  QUrl("https://example.org/x.png")});
    const QPoint at(view->width() / 2, view->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(waitUntil([&] { return !shown("dropOverlay").isEmpty(); }));
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &drop);
    auto *composer = item->property("composer").value<ComposerViewModel *>();
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return composer->attachments()->mediaSheet() != nullptr; }));
    const QList<MediaSendItem> items = composer->attachments()->mediaSheet()->items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path, file.fileName());
    EXPECT_EQ(items[0].kind, LocalMediaKind::document);
    ASSERT_TRUE(waitUntil([&] { return !shown("sendSheetTitle").isEmpty(); }));
    composer->attachments()->mediaSheet()->close();
}

namespace {

// A channel whose newest post has five comments in its discussion group.
class CommentsScreenTest : public ConversationScreenTest {
protected:
    static constexpr qint64 kNews = world::supergroupChatId(4001);
    static constexpr qint64 kTalk = world::supergroupChatId(4002);
    qint64 post = 0;

    QJsonObject world() override
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = QStringLiteral("Alex");
        WorldBuilder b(me);
        WorldBuilder::UserSpec dana;
        dana.id = kPeer;
        dana.firstName = QStringLiteral("Dana");
        b.addUser(dana);
        b.addSupergroup(kNews, 4001, QStringLiteral("Daily News"), WorldBuilder::GroupKind::Channel,
                        WorldBuilder::Status::Member, 900);
        b.addSupergroup(kTalk, 4002, QStringLiteral("News Talk"), WorldBuilder::GroupKind::Group,
                        WorldBuilder::Status::Member, 120);
        b.addTextMessages(kNews, 3, {0}, QStringLiteral("Headline"));
        WorldBuilder::MessageSpec launch;
        launch.content = td::textContent(td::formattedText(QStringLiteral("Launch day")));
        post = b.addMessage(kNews, launch);
        WorldBuilder::MessageSpec copy = launch;
        copy.senderChatId = kNews;
        const qint64 root = b.addMessage(kTalk, copy);
        WorldBuilder::MessageSpec reply;
        reply.senderUserId = kPeer;
        reply.content = td::textContent(td::formattedText(QStringLiteral("Congratulations")));
        reply.replyToMessageId = root;
        b.addMessage(kTalk, reply);

        QJsonObject w = b.build();
        // The post carries its comment count, as TDLib sends it.
        QJsonObject messages = w.value("messages").toObject();
        QJsonArray history = messages.value(QString::number(kNews)).toArray();
        for (qsizetype i = 0; i < history.size(); ++i) {
            QJsonObject m = history[i].toObject();
            if (m.value("id").toVariant().toLongLong() != post)
                continue;
            QJsonObject info = m.value("interaction_info").toObject();
            info.insert("reply_info",
                        td::obj("messageReplyInfo",
                                {{"reply_count", 5},
                                 {"recent_replier_ids", QJsonArray{}},
                                 {"last_read_inbox_message_id", 0},
                                 {"last_read_outbox_message_id", 0},
                                 {"last_message_id", 0}}));
            m.insert("interaction_info", info);
            history[i] = m;
        }
        messages.insert(QString::number(kNews), history);
        w.insert("messages", messages);
        w.insert(
            "message_threads",
            QJsonArray{QJsonObject{
                {"chat_id", kNews}, {"message_id", post}, {"thread_chat_id", kTalk}, {"message_thread_id", root}}});
        return w;
    }

    RepliesSheetModel *replies() const
    {
        QObject *sheets = screen->property("sheets").value<QObject *>();
        return sheets ? sheets->property("replies").value<RepliesSheetModel *>() : nullptr;
    }
};

} // namespace

TEST_F(CommentsScreenTest, TheCommentRowAndTheMenuOpenTheRepliesSheet)
{
    ASSERT_TRUE(open(kNews, true));
    RepliesSheetModel *sheet = replies();
    ASSERT_TRUE(sheet);
    QList<QQuickItem *> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows = shown("commentRow");
        return rows.size() == 1;
    }));
    QQuickItem *row = rows.first();
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return sheet->shown() && !shown("repliesSheet").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return shown("replyRow").size() == 1; }));
    shot(QStringLiteral("conversation-comments-replies"));
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return shown("repliesSheet").isEmpty(); }));

    // The menu's replies action opens the same sheet; other actions leave it closed.
    auto *menu = screen->property("messageMenu").value<MessageMenuController *>();
    ASSERT_TRUE(menu);
    menu->open(post);
    ASSERT_TRUE(menu->offered().contains(MessageAction::replies));
    menu->perform(int(MessageAction::reply));
    settle();
    EXPECT_FALSE(sheet->shown());
    menu->open(post);
    menu->perform(int(MessageAction::replies));
    ASSERT_TRUE(waitUntil([&] { return sheet->shown() && !shown("repliesSheet").isEmpty(); }));
    sheet->close();
}

// The menu's translate action follows the translation settings: offered while they are on,
// into their target language, by TDLib or by the chosen web service.
TEST_F(ConversationScreenTest, TheTranslateActionFollowsTheTranslationSettings)
{
    LoopbackHttpServer lingva;
    lingva.setHandler([](const LoopbackHttpServer::Request &) {
        return std::optional(LoopbackHttpServer::Response{200, R"({"translation":"Hallo vom Dienst"})"});
    });
    auto settingsPrefs = std::make_shared<MemoryPreferences>();
    settingsPrefs->setString("translation.lingvaEndpoint", lingva.baseUrl());
    TranslationController settings(settingsPrefs, std::make_shared<MemorySecretStore>());
    TranslationController::setShared(&settings);
    const auto restore = qScopeGuard([] { TranslationController::setShared(nullptr); });

    ASSERT_TRUE(open(kPeer, true));
    auto *menu = screen->property("messageMenu").value<MessageMenuController *>();
    auto *session = screen->property("session").value<ConversationSession *>();
    ASSERT_TRUE(menu && session);
    EXPECT_FALSE(menu->translationEnabled());
    settings.setEnabled(true);
    EXPECT_TRUE(menu->translationEnabled());
    settings.setTargetLanguageCode("de");

    const qint64 newest = newestId(kPeer);
    fake.answer("translateMessageText", td::formattedText("Hallo von TDLib"));
    ASSERT_TRUE(session->performMessageAction(int(MessageAction::translate), newest));
    ASSERT_TRUE(waitUntil([&] { return chat->messageById(newest)->translationText == QString("Hallo von TDLib"); }));
    EXPECT_EQ(sent("translateMessageText").last().request.value("to_language_code"), "de");

    settings.setProvider(TranslationProvider::lingva);
    ASSERT_TRUE(session->performMessageAction(int(MessageAction::translate), newest));
    ASSERT_TRUE(waitUntil([&] { return chat->messageById(newest)->translationText == QString("Hallo vom Dienst"); }));
    ASSERT_EQ(lingva.requests().size(), 1);
    EXPECT_TRUE(lingva.requests().first().path.startsWith("/api/v1/autodetect/de/"));
    EXPECT_EQ(sent("translateMessageText").size(), 1);
}

TEST_F(ConversationScreenTest, GhostModeReadsTheChatHereAndSendsNoReceipt)
{
    GhostModeOn ghost;
    ASSERT_TRUE(open(kFewUnreadPeer, false));
    ASSERT_TRUE(waitUntil([&] { return chat->unreadCount() == 0; }));
    settle();
    EXPECT_TRUE(sent("viewMessages").isEmpty());
    // A message arriving at the bottom is not reported read either.
    fake.world().pushIncomingMessage(kFewUnreadPeer, td::senderUser(kFewUnreadPeer),
                                     td::textContent(td::formattedText("New")));
    settle();
    EXPECT_TRUE(sent("viewMessages").isEmpty());
}

TEST_F(ConversationScreenTest, TheDecoyStateShowsAnEmptyChatAndLoadsNothing)
{
    DecoyLock decoy;
    decoy.enter();
    const qsizetype histories = sent("getChatHistory").size();
    ASSERT_TRUE(open(kPeer, false, 0, {480, 720}, false));
    const QList<QQuickItem *> empty = shown("decoyEmptyChat");
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(sent("getChatHistory").size(), histories);
    EXPECT_TRUE(sent("openChat").isEmpty());
    shot(QStringLiteral("conversation-decoy"));
    // Opened with the real PIN the chat loads.
    decoy.leave();
    ASSERT_TRUE(waitUntil([&] { return scroller->positioned(); }));
    EXPECT_GT(sent("getChatHistory").size(), histories);
    EXPECT_TRUE(shown("decoyEmptyChat").isEmpty());
}

namespace {

// A chat whose messages take turns: a photo, a text with a reaction, the same text without
// one, a voice message.
class ReusedRowsScreenTest : public ConversationScreenTest {
protected:
    static constexpr qint64 kMixed = 100006;
    static constexpr int kMixedCount = 160;

    enum Kind { Photo, ReactedText, PlainText, Voice };
    static Kind kindOf(int index) { return Kind(index % 4); }

    QJsonObject world() override
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = QStringLiteral("Alex");
        WorldBuilder b(me);
        WorldBuilder::UserSpec hal;
        hal.id = kMixed;
        hal.firstName = QStringLiteral("Hal");
        b.addUser(hal);
        b.addPrivateChat(kMixed);
        for (int i = 0; i < kMixedCount; ++i) {
            WorldBuilder::MessageSpec m;
            m.senderUserId = i % 3 == 0 ? world::kMe : kMixed;
            switch (kindOf(i)) {
            case Photo:
                m.content = b.photoMessage(true);
                break;
            case ReactedText:
                m.reactions = {{QStringLiteral("👍"), 3}};
                m.content = td::textContent(td::formattedText(QStringLiteral("Same words")));
                break;
            case PlainText:
                m.content = td::textContent(td::formattedText(QStringLiteral("Same words")));
                break;
            case Voice:
                m.content = b.voiceMessage();
                break;
            }
            b.addMessage(kMixed, m);
        }
        return b.build();
    }

    // Every built row of the list, by item.
    QHash<QQuickItem *, qint64> builtRows() const
    {
        QHash<QQuickItem *, qint64> rows;
        for (int row = 0; row < transcript->count(); ++row) {
            if (QQuickItem *item = rowItem(row); item && item->isVisible())
                rows.insert(item, transcript->firstMessageIdAt(row));
        }
        return rows;
    }

    static QList<QQuickItem *> within(QQuickItem *root, const char *name)
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == QLatin1String(name))
                found << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(root);
        return found;
    }
};

} // namespace

// Rows that leave the list are handed out again for other messages: a reused row shows only
// its new message (its text and no text selected, its reactions, its media, its selection
// state), and a bubble with media or a player is made anew rather than rebound.
TEST_F(ReusedRowsScreenTest, AReusedRowShowsNothingOfItsFormerMessage)
{
    ASSERT_TRUE(open(kMixed, true));
    auto *selection = screen->property("selection").value<SelectionModel *>();
    ASSERT_TRUE(selection);
    const QList<qint64> ids = worldIds(kMixed);
    const auto kindOfId = [&](qint64 id) { return kindOf(int(ids.indexOf(id))); };

    // Every shown text selected and every shown message selected, with the bubbles noted.
    QHash<QQuickItem *, qint64> before;
    QHash<QQuickItem *, QPointer<QQuickItem>> bubbleItems;
    auto markShown = [&] {
        before = builtRows();
        bubbleItems.clear();
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            for (QQuickItem *run : within(it.key(), "textRun")) {
                QMetaObject::invokeMethod(run, "selectAll");
                EXPECT_FALSE(run->property("selectedText").toString().isEmpty());
            }
            bubbleItems.insert(it.key(), it.key()->findChild<QQuickItem *>(QStringLiteral("transcriptBubble")));
            if (!selection->active())
                selection->enter(it.value());
            else if (!selection->isSelected(it.value()))
                selection->click(it.value());
        }
        layout();
    };
    markShown();
    ASSERT_GE(before.size(), 8);

    // Far up, then back down halfway: the rows are those of other messages now.
    int reusedTexts = 0;
    int reusedMedia = 0;
    for (const double offset : {0.0, scroller->geometry().maxOffset / 2}) {
        scroller->jumpTo(offset);
        layout();
        settle();
        // What the rows let go of is deleted later, which no test loop does on its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QHash<QQuickItem *, qint64> after = builtRows();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QQuickItem *row = it.key();
            const qint64 id = it.value();
            SCOPED_TRACE(QStringLiteral("message %1").arg(id).toStdString());
            if (!before.contains(row) || before.value(row) == id)
                continue;
            const Kind former = kindOfId(before.value(row));
            const Kind now = kindOfId(id);
            (former == Photo || former == Voice ? reusedMedia : reusedTexts) += 1;
            EXPECT_TRUE(selection->isSelected(before.value(row)));
            EXPECT_EQ(row->property("selected").toBool(), selection->isSelected(id));
            const QList<QQuickItem *> runs = within(row, "textRun");
            const bool text = now == ReactedText || now == PlainText;
            ASSERT_EQ(runs.size(), text ? 1 : 0);
            if (text) {
                EXPECT_EQ(runs.first()->property("selectedText").toString(), QString());
                EXPECT_TRUE(runs.first()->property("text").toString().contains(QStringLiteral("Same words")));
            }
            EXPECT_EQ(within(row, "reactionChip").size(), now == ReactedText ? 1 : 0);
            EXPECT_EQ(within(row, "mediaPicture").size(), now == Photo ? 1 : 0);
            EXPECT_EQ(within(row, "voiceBubble").size(), now == Voice ? 1 : 0);
            if (former == Photo || former == Voice)
                EXPECT_TRUE(bubbleItems.value(row).isNull()) << "a bubble that held media is made anew";
            else
                EXPECT_FALSE(bubbleItems.value(row).isNull()) << "a text bubble is bound to the new message";
        }
        markShown();
    }
    EXPECT_GT(reusedTexts, 0);
    EXPECT_GT(reusedMedia, 0);
}
