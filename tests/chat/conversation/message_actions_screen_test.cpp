// The message menu, reaction picker, delete dialog, chat picker and selection bar on
// screen, over a plain host with a bubble; screenshots under <test output>/conversation.
#include "conversation_fixture.h"

#include "chat/conversation/chat_picker_model.h"
#include "chat/conversation/message_menu_controller.h"
#include "chat/conversation/message_menu_delete_options.h"
#include "chat/conversation/reaction_picker_model.h"
#include "chat/conversation/selection_model.h"
#include "recording_backend.h"
#include "support/quick_view.h"
#include "theme/theme_controller.h"

namespace {

const QString kShots = QStringLiteral("conversation");

// Each test drives a real MessageMenuController and SelectionModel over the Dana chat and reads
// the outcome from two recorders, the journal for requests and the opener for calls. No view
// exists after SetUp: a test builds one with showHost() or creates its own QuickView, and
// openMenu() works only after showHost().
class MessageActionsScreenTest : public ConversationTest {
protected:
    void SetUp() override
    {
        // Has to come first, because prefs, client and fake used below belong to the base fixture.
        // The model is then taken after open(), since both the selection and the menu keep working
        // on the opened chat.
        ConversationTest::SetUp();
        // Stored before the ThemeController is built over the same prefs, so the screenshots do
        // not depend on a mode left there earlier.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        open(world::kDanaChat);
        selection = std::make_unique<SelectionModel>(model.get(), client.get());
        menu = std::make_unique<MessageMenuController>(model.get(), &opener, client.get());
        // Whatever the journal picked up while the chat opened is dropped, so tests may expect an
        // empty list or look at the first call.
        journal.clear();
        menu->setSelection(selection.get());
    }
    void TearDown() override
    {
        // The order matters: the QML scene holds plain pointers to menu and selection, so it goes
        // first. The menu was given the selection by pointer and goes before it. The base fixture,
        // with model and client, is torn down last.
        view.reset();
        menu.reset();
        selection.reset();
        theme.reset();
        ConversationTest::TearDown();
    }

    // A host with one bubble and the overlays of the menu.
    QQuickItem *showHost(QSize size = {420, 640})
    {
        // The view is a member, not a local, because the items found later live as long as it
        // does.
        view = std::make_unique<QuickView>();
        // The keys of the property map must match the required properties of the host, menu and
        // bubbleText. The bubble sits at y 96 and grows with its wrapped text, so tests ask for
        // its real geometry and don't assume a height.
        return view->showQml(QByteArrayLiteral(R"(
            import QtQuick
            import Vesk.Theme
            import Vesk.Chat.Conversation
            Rectangle {
                id: host
                required property MessageMenuController menu
                required property string bubbleText
                color: AppColors.background
                Rectangle {
                    objectName: "hostBubble"
                    x: 16; y: 96; width: 250; height: bubbleLabel.implicitHeight + 20
                    radius: 18
                    color: AppColors.incomingBubble
                    Text {
                        id: bubbleLabel
                        x: 12; y: 10; width: parent.width - 24
                        wrapMode: Text.Wrap
                        text: host.bubbleText
                        color: AppColors.incomingText
                        font.pixelSize: 15
                    }
                }
                MessageMenu { controller: host.menu }
                DeleteOptionsDialog { controller: host.menu }
            }
        )"),
                             {{"menu", QVariant::fromValue(menu.get())}, {"bubbleText", textMessage()->text}}, size);
    }

    // Searches from the newest message back. It wants an incoming one with a sender, because
    // DeleteDialog expects the report and block switches, which an own message would not bring up.
    ChatMessagePtr textMessage() const
    {
        const QList<ChatMessagePtr> &shown = model->visibleMessages();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            const ChatMessage &m = **it;
            if (m.isPlainText() && !m.isService && !m.text.isEmpty() && !m.isOutgoing && m.senderId)
                return *it;
        }
        // Callers use the result without a check, so the world's Dana chat has to hold at least
        // one such message.
        return nullptr;
    }

    // Does what a press on the bubble would lead to: hands the controller the message id and the
    // bubble's rectangle in scene coordinates, then waits until the overlay has appeared.
    void openMenu()
    {
        QQuickItem *bubble = view->find("hostBubble");
        const QPointF topLeft = bubble->mapToScene(QPointF(0, 0));
        menu->open(textMessage()->id, QRectF(topLeft, bubble->size()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("messageMenu", true) != nullptr; }));
    }

    // Built from fake, which is a base class member and so already exists when this one is
    // initialised.
    MenuJournal journal{fake};
    RecordingOpener opener;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<SelectionModel> selection;
    std::unique_ptr<MessageMenuController> menu;
    std::unique_ptr<QuickView> view;
};

} // namespace

TEST_F(MessageActionsScreenTest, MenuBelowTheBubbleWithKeyboard)
{
    ASSERT_TRUE(showHost());
    openMenu();
    QQuickItem *surface = view->find("messageMenu", true);
    QQuickItem *bar = view->find("reactionBar", true);
    ASSERT_TRUE(bar);
    const QQuickItem *bubble = view->find("hostBubble");
    // Both edges are mapped to the scene, as the two items have different parents. The bubble
    // starts at y 96 of 640, which leaves room for the block underneath.
    EXPECT_GE(bar->mapToScene({0, 0}).y(), bubble->mapToScene({0, bubble->height()}).y());
    EXPECT_EQ(surface->width(), menu->menuWidth());
    EXPECT_GE(surface->mapToScene({0, 0}).x(), 0);
    // 420 is the default host width of showHost(); a different size there needs a different bound
    // here.
    EXPECT_LE(surface->mapToScene({surface->width(), surface->height()}).x(), 420);
    EXPECT_EQ(view->findAll("quickReaction").size(), 7);
    EXPECT_EQ(int(view->findAll("menuAction_delete").size()), 1);
    view->shotBoth(kShots, QStringLiteral("message-menu"), *theme);

    // Right, Down, Enter: the action in the second row, second column.
    view->key(Qt::Key_Right);
    view->key(Qt::Key_Down);
    // The grid fills row by row, so row 1, column 1 is index perRow + 1. An incoming text message
    // offers nine actions, which gives 5 per row and index 6: copy, select, reply, forward, select
    // multiple, pin, read later.
    const int expected = menu->actions().at(1 + menu->actionsPerRow()).toMap().value("action").toInt();
    ASSERT_EQ(expected, int(MessageAction::readLater))
        << "copy, select, reply, forward, select multiple / pin, read later, ...";
    // Connected before Enter is sent, otherwise the signal could be missed.
    QSignalSpy requested(menu.get(), &MessageMenuController::actionRequested);
    view->key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isOpen(); }));
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().first().toInt(), expected);

    // Escape closes without acting.
    openMenu();
    view->key(Qt::Key_Escape);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(view->find("messageMenu", true));
}

// With 300 pixels of height and the bubble at 220, a block of 204 (48 + 8 + 148) no longer fits
// underneath. Placed above with a gap of 8 it starts at 220 - 8 - 204 = 8 and ends at 212.
TEST_F(MessageActionsScreenTest, MenuAboveABubbleNearTheBottom)
{
    ASSERT_TRUE(showHost({420, 300}));
    QQuickItem *bubble = view->find("hostBubble");
    // Moved before openMenu(), which reads the rectangle once and passes it on by value.
    bubble->setY(220);
    openMenu();
    QQuickItem *surface = view->find("messageMenu", true);
    EXPECT_LE(surface->mapToScene({0, surface->height()}).y(), 220);
    view->shot(kShots, QStringLiteral("message-menu-above"));
}

TEST_F(MessageActionsScreenTest, ReactionPicker)
{
    // Two emoji sets, 11 and 12, with premium on. Together with the standard emoji they make the
    // three tabs counted below.
    menu->reactions()->setSource({{11, {501, 502}}, {12, {0}}}, true);
    ASSERT_TRUE(showHost());
    openMenu();
    view->click(view->find("reactionExpand", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("reactionPicker", true) != nullptr; }));
    EXPECT_FALSE(view->find("messageMenu", true)) << "the picker replaces the menu";
    EXPECT_EQ(view->findAll("reactionTab").size(), 3);
    view->shotBoth(kShots, QStringLiteral("reaction-picker"), *theme);
    // The standard tab is selected on opening, so the first cell is the thumbs up that the journal
    // entry names.
    const QList<QQuickItem *> cells = view->findAll("reactionCell");
    ASSERT_FALSE(cells.isEmpty());
    view->click(cells.first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal.calls().isEmpty(); }));
    EXPECT_EQ(journal.calls().first(), QStringLiteral("react:%1:\U0001F44D").arg(textMessage()->id));
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(MessageActionsScreenTest, DeleteDialog)
{
    ASSERT_TRUE(showHost());
    openMenu();
    view->click(view->find("menuAction_delete", true));
    // The options exist as soon as the click is handled, while the dialog's items may take longer,
    // hence the wait that follows.
    EXPECT_TRUE(menu->deleteOptions());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("deleteOptionsDialog", true) != nullptr; }));
    EXPECT_TRUE(view->find("deleteOption_reportSpam", true));
    EXPECT_TRUE(view->find("deleteOption_blockSender", true));
    // In a private chat there is no right to delete all of someone's messages, so that switch is
    // not created.
    EXPECT_FALSE(view->find("deleteOption_deleteAllFromSender", true));
    view->click(view->find("deleteOption_reportSpam", true));
    EXPECT_TRUE(menu->deleteOptions()->reportSpam());
    view->shotBoth(kShots, QStringLiteral("delete-dialog"), *theme);

    // Everything off: Delete does nothing.
    view->click(view->find("deleteOption_reportSpam", true));
    // Deleting the message is on by default, so this click turns it off. With the report switched
    // off again just before, nothing is left to do and the dialog stays open after Delete.
    view->click(view->find("deleteOption_deleteMessage", true));
    view->click(view->find("deleteConfirm", true));
    EXPECT_TRUE(menu->deleteOptions());
    // The barrier closes it and nothing is done.
    QTest::mouseClick(view->window(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->deleteOptions() == nullptr; }));
    EXPECT_TRUE(journal.calls().isEmpty());
    // The dialog has no switch the menu does not offer.
    EXPECT_FALSE(view->find("deleteOption_forEveryone", true));

    openMenu();
    view->click(view->find("menuAction_delete", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("deleteConfirm", true) != nullptr; }));
    // Read before confirming: the message leaves the model at once, and textMessage() would then
    // return an older one.
    const qint64 deleted = textMessage()->id;
    view->click(view->find("deleteConfirm", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal.calls().isEmpty(); }));
    // With the default switches a confirmed dialog sends the delete and nothing else.
    EXPECT_EQ(journal.calls(), QStringList{QStringLiteral("delete:%1").arg(deleted)});
}

TEST_F(MessageActionsScreenTest, ChatPickerPage)
{
    ChatPickerModel picker(client.get());
    view = std::make_unique<QuickView>();
    ASSERT_TRUE(view->show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Conversation/ChatPickerPage.qml")),
                           {{"picker", QVariant::fromValue(&picker)}}, {420, 640}));
    // The rows are filled in after the page is shown; the wait also covers the use of row 1 below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->findAll("chatPickerRow").size() > 5; }));
    settle();
    view->click(view->find("forwardOption_removeCaption", true));
    EXPECT_TRUE(picker.removeCaption());
    // Only the caption option was clicked: taking the caption off also takes the sender off.
    EXPECT_TRUE(picker.removeSender());
    view->shotBoth(kShots, QStringLiteral("chat-picker"), *theme);

    QSignalSpy picked(&picker, &ChatPickerModel::chatPicked);
    view->click(view->findAll("chatPickerRow").at(1));
    ASSERT_EQ(picked.size(), 1);
    // Both options travel with the choice, as arguments 2 and 3 of the signal.
    EXPECT_TRUE(picked.first().at(2).toBool());
    EXPECT_TRUE(picked.first().at(3).toBool());
    // The picker is a local and dies at the end of this test, before TearDown, so the page bound
    // to it has to go now.
    view.reset();
}

TEST_F(MessageActionsScreenTest, SelectionBar)
{
    view = std::make_unique<QuickView>();
    // The bar supplies the select-to-here button as a component and the host's Loader places it,
    // 12 above the bar of 58, only while the selection is active. With edgeRow 0 the button
    // selects up to the oldest loaded row.
    ASSERT_TRUE(view->showQml(QByteArrayLiteral(R"(
        import QtQuick
        import Vesk.Theme
        import Vesk.Chat.Conversation
        Rectangle {
            id: host
            required property SelectionModel selection
            color: AppColors.background
            SelectionBar {
                id: bar
                selection: host.selection
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 58
                edgeRow: 0
            }
            Loader {
                x: 12; y: parent.height - 58 - 12 - height
                active: host.selection.active
                sourceComponent: bar.selectToHere
            }
        }
    )"),
                              {{"selection", QVariant::fromValue(selection.get())}}, {420, 240}));
    EXPECT_FALSE(view->find("selectionBar", true));
    const QList<ChatMessagePtr> &shown = model->visibleMessages();
    // Service messages can't be selected, so the walk goes back to the newest ordinary message.
    // The chat must hold one.
    int last = int(shown.size()) - 1;
    while (shown[last]->isService)
        --last;
    selection->enter(shown[last]->id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("selectionBar", true) != nullptr; }));
    view->click(view->find("selectToHere", true));
    EXPECT_EQ(selection->count(), selection->orderedSelectedIds().size());
    EXPECT_GT(selection->count(), 1);
    view->shotBoth(kShots, QStringLiteral("selection-bar"), *theme);
    QSignalSpy notices(selection.get(), &SelectionModel::notice);
    view->click(view->find("selectionMore", true));
    EXPECT_EQ(notices.size(), 1);
}
