/*
 * Drives confirm dialogs, adaptive sheets, a media route, a menu and layered popups with synthetic
 * clicks and key presses, and checks both the result and where the input went. Most tests show a
 * QML scene, start a coroutine that awaits the popup, wait until the popup's button exists and the
 * view has settled, send the input, and then poll a std::optional that the coroutine fills. The
 * later tests put a tap counter or an Escape counter on the page underneath, so input that leaks
 * through a popup shows up as a changed number. Popups are looked up by object name, so one popup
 * has to be gone before a loop opens the next of the same name.
 */
#include "components/confirm_dialog.h"
#include "components/desktop.h"
#include "components/key_layers.h"
#include "support/test_wait.h"
#include "view_fixture.h"

#include <QCoro/QCoroTask>

namespace {

// Keeps the running coroutine and its result as members, so a test can start a dialog, go on
// sending input to it and poll for the answer.
class DialogsTest : public ViewTest {
protected:
    // The 480 by 400 size matters to the tests: clicks such as (5, 5) and (3, 396) must land
    // inside the view but beside the popup.
    QQuickItem *host()
    {
        return show(QStringLiteral(R"(
            ChatWallpaperLayer { anchors.fill: parent
                Text { x: 20; y: 20; text: "Behind the dialog"; color: AppColors.textPrimary } })"),
                    {480, 400});
    }

    // Starts the dialog and keeps its answer.
    void start(QCoro::Task<bool> task)
    {
        // Without the reset, a wait for has_value() in a second round would succeed at once on the
        // answer of the dialog before.
        answer.reset();
        // The lambda captures nothing and gets the task and the pointer as parameters. Parameters
        // are kept in the coroutine frame, while captures would live in the temporary lambda,
        // which is gone after this statement although the coroutine is still suspended.
        runner = [](QCoro::Task<bool> t, std::optional<bool> *out) -> QCoro::Task<> {
            *out = co_await std::move(t);
        }(std::move(task), &answer);
    }

    // Gives null while no such popup exists, so tests can poll it both for a popup to appear and
    // for it to be destroyed.
    QObject *popup(const char *name) const
    {
        return view->contentItem()->findChild<QObject *>(QString::fromLatin1(name));
    }
    // Searches inside the named popup, so an item of the same name elsewhere in the scene is not
    // picked up. A missing popup gives null instead of a crash, which lets tests call this in a
    // wait before the popup is there.
    QQuickItem *button(const char *popupName, const char *name) const
    {
        QObject *p = popup(popupName);
        return p ? p->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }

    // Empty for as long as the dialog is undecided. The coroutine writes here through a plain
    // pointer, so this must stay in place until it has finished.
    std::optional<bool> answer;
    QCoro::Task<> runner;
};

// Closes the same dialog in four ways, one after another over one host. Accepting gives true;
// cancelling, clicking beside the dialog and pressing Escape give false.
TEST_F(DialogsTest, ConfirmAnswersTrueFalseAndDismiss)
{
    QQuickItem *root = host();
    ASSERT_TRUE(root);

    // The press field is the object name of a button to click, or one of the words "barrier" and
    // "escape", which the branches further down turn into a click beside the dialog and a key
    // press.
    struct Case {
        const char *press;
        bool expected;
    };
    for (const Case &c :
         {Case{"confirmButton", true}, Case{"cancelButton", false}, Case{"barrier", false}, Case{"escape", false}}) {
        start(confirmDialog(root, QStringLiteral("noSuchTitleKey"), {QStringLiteral("A message that is no key")}));
        // The button may not be there right after start(), and its place on screen can still
        // change until the view settles, so both waits come before the click position is computed.
        ASSERT_TRUE(waitUntil([&] { return button("confirmDialog", "confirmButton") != nullptr; })) << c.press;
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        // Texts, style and screenshots are checked in the first round alone, as the arguments are
        // the same in the other three.
        if (QLatin1String(c.press) == QLatin1String("confirmButton")) {
            // Title and message are strings without a translation, so they have to come through
            // unchanged.
            EXPECT_EQ(button("confirmDialog", "dialogTitle")->property("text").toString(), "noSuchTitleKey");
            EXPECT_EQ(button("confirmDialog", "dialogMessage")->property("text").toString(),
                      "A message that is no key");
            EXPECT_EQ(button("confirmDialog", "confirmButton")->property("primary").toBool(), true);
            EXPECT_TRUE(button("confirmDialog", "dialogSurface")->property("flat").toBool())
                << "opaque over the screen behind";
            shotBoth(QStringLiteral("confirm-dialog"));
        }
        if (QLatin1String(c.press) == QLatin1String("barrier"))
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
        else if (QLatin1String(c.press) == QLatin1String("escape"))
            QTest::keyClick(view.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(button("confirmDialog", c.press)));
        // Waiting for the optional to fill, not for its value, lets a wrong answer fail on the
        // next line with the name of the case instead of as a timeout.
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); })) << c.press;
        EXPECT_EQ(*answer, c.expected) << c.press;
        // The next round looks up the same object name, so a dialog that is still closing would be
        // found in place of the new one.
        ASSERT_TRUE(waitUntil([&] { return popup("confirmDialog") == nullptr; })) << "closed and gone";
    }
}

// Covers the variant with one red button: its look, its width, and that dismissing it still
// answers false although there is no cancel button to press.
TEST_F(DialogsTest, SingleDestructiveButton)
{
    QQuickItem *root = host();
    ASSERT_TRUE(root);
    ConfirmDialogOptions options;
    options.destructive = true;
    options.showCancel = false;
    start(confirmDialog(root, QStringLiteral("Delete everything?"), options));
    ASSERT_TRUE(waitUntil([&] { return button("confirmDialog", "confirmButton") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    auto *confirm = button("confirmDialog", "confirmButton");
    // The cancel button stays in the item tree and is merely hidden, so the check is on visibility
    // and the lookup is expected to succeed.
    EXPECT_FALSE(button("confirmDialog", "cancelButton")->isVisible());
    EXPECT_EQ(confirm->property("color").value<QColor>(), QColor(0xFF, 0x3B, 0x30));
    // The expected width is 280, with half a pixel of tolerance for layout rounding. A cancel
    // button that still took up room in the row would leave much less.
    EXPECT_NEAR(confirm->width(), 320 - 40, 0.5) << "one full-width button";
    shotBoth(QStringLiteral("confirm-dialog-destructive"));
    // A point in the bottom left corner of the 480 by 400 view, the opposite end from the barrier
    // click in the test above.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(3, 396));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

// Opens one page component three times: as a sheet closed with a value, as a sheet dismissed
// beside it, and as a media route closed with a value.
TEST_F(DialogsTest, SheetClosesWithAValueOrNone)
{
    QQuickItem *root = host();
    ASSERT_TRUE(root);
    QQmlComponent page(view->engine());
    // The page declares sheetState as null and calls close() on it from the tap handler, so the
    // opener has to fill that property before a tap can work. The width falls back to 300 for the
    // time when the page has no parent yet.
    page.setData(R"(
        import QtQuick
        import Vesk.Theme
        Column {
            property var sheetState: null
            width: parent ? parent.width : 300
            padding: 20
            spacing: 10
            Text { text: "Pick a colour"; font: AppTextStyle.titleStyle; color: AppColors.textPrimary }
            Rectangle { objectName: "pickRed"; width: 120; height: 36; radius: 10; color: "#FF3B30"
                TapHandler { onTapped: sheetState.close("red") } }
        })",
                 QUrl(QStringLiteral("qrc:/test/Page.qml")));
    // A typing error in the inline QML stops the test here with the engine's message, instead of
    // later as a wait that runs out.
    ASSERT_TRUE(page.isReady()) << page.errorString().toStdString();

    // Two levels of emptiness: the optional tells whether the sheet has closed, and the QVariant
    // inside tells whether it closed with a value.
    std::optional<QVariant> value;
    auto run
        = [](QCoro::Task<QVariant> t, std::optional<QVariant> *out) -> QCoro::Task<> { *out = co_await std::move(t); };
    auto first = run(showAdaptiveSheet(root, &page), &value);
    ASSERT_TRUE(waitUntil([&] { return button("adaptiveSheet", "pickRed") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    auto *sheet = qobject_cast<QObject *>(popup("adaptiveSheet"));
    // The sheet may be at most 420 wide and 78 percent of the view's height, which is 312 for a
    // view 400 high.
    EXPECT_LE(sheet->property("width").toDouble(), 420);
    EXPECT_LE(sheet->property("height").toDouble(), 400 * 0.78);
    shotBoth(QStringLiteral("adaptive-sheet"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(button("adaptiveSheet", "pickRed")));
    ASSERT_TRUE(waitUntil([&] { return value.has_value(); }));
    EXPECT_EQ(value->toString(), "red");

    value.reset();
    auto second = run(showAdaptiveSheet(root, &page), &value);
    ASSERT_TRUE(waitUntil([&] { return button("adaptiveSheet", "pickRed") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(waitUntil([&] { return value.has_value(); }));
    // The optional is filled, so the sheet did close, but the QVariant in it is invalid. That is
    // how a caller tells a dismissal from a choice.
    EXPECT_FALSE(value->isValid()) << "dismissed: no value";

    value.reset();
    MediaRouteOptions options;
    // The popup itself ends up between 420 and 432 wide, so this limit of 400 does not bound its
    // outer width.
    options.maxWidth = 400;
    auto third = run(showAdaptiveMediaRoute(&page, root, options), &value);
    ASSERT_TRUE(waitUntil([&] { return button("adaptiveMediaRoute", "pickRed") != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    auto *media = popup("adaptiveMediaRoute");
    EXPECT_LE(media->property("width").toDouble(), 432);
    EXPECT_GE(media->property("width").toDouble(), 420);
    shot(QStringLiteral("adaptive-media-route"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(button("adaptiveMediaRoute", "pickRed")));
    ASSERT_TRUE(waitUntil([&] { return value.has_value(); }));
    EXPECT_EQ(value->toString(), "red");
}

} // namespace

namespace {

// A tap inside a modal sheet, dialog or menu never also reaches the tap target it covers.
class TapsStayInPopupsTest : public DialogsTest {
protected:
    // The page has a tap handler over its whole area. Tap handlers in Qt Quick can react to a tap
    // that another handler also takes, so a popup or button above does not keep a tap to itself by
    // merely being on top; tapsBelow shows whether it did.
    QQuickItem *hostWithTarget()
    {
        return show(QStringLiteral(R"(
            Item { id: screen; anchors.fill: parent
                property int tapsBelow: 0
                property int menuPicks: 0
                TapHandler { onTapped: screen.tapsBelow++ }
                Menu { id: menu; objectName: "testMenu"
                    MenuItem { objectName: "menuPick"; text: "Pick"; onTriggered: screen.menuPicks++ } }
                property int buttonTaps: 0
                Row { y: 340; x: 20; spacing: 10
                    TonalButton { objectName: "screenTonal"; text: "Tonal"; onClicked: screen.buttonTaps++ }
                    DialogAction { objectName: "screenAction"; width: 100; label: "Action"
                        onTapped: screen.buttonTaps++ } }
                function openMenu() { menu.popup(40, 40) } })"),
                    {480, 400});
    }
    // Tests compare this with a value read just before the click and not with zero, because one
    // tap in the test is meant to arrive.
    int tapsBelow() const { return view->rootObject()->property("tapsBelow").toInt(); }
};

TEST_F(TapsStayInPopupsTest, SheetDialogAndMenu)
{
    QQuickItem *root = hostWithTarget();
    ASSERT_TRUE(root);

    // A sheet page with a bare tap handler and the shared buttons.
    QQmlComponent page(view->engine());
    // Four different kinds of tap target on one page. Each closes the sheet with its own word, so
    // a valid result proves that the target got the tap.
    page.setData(R"(
        import QtQuick
        import Vesk.Components
        Column {
            property var sheetState: null
            width: parent ? parent.width : 300
            padding: 20
            spacing: 10
            Rectangle { objectName: "pickBare"; width: 120; height: 36; color: "#FF3B30"
                TapHandler { onTapped: sheetState.close("bare") } }
            TonalButton { objectName: "pickTonal"; text: "Tonal"; onClicked: sheetState.close("tonal") }
            DialogAction { objectName: "pickAction"; width: 120; label: "Action"; onTapped: sheetState.close("action") }
            DesktopClickable { objectName: "pickClickable"; width: 120; height: 36
                onTapped: sheetState.close("clickable") }
        })",
                 QUrl(QStringLiteral("qrc:/test/Page.qml")));
    ASSERT_TRUE(page.isReady()) << page.errorString().toStdString();
    auto run
        = [](QCoro::Task<QVariant> t, std::optional<QVariant> *out) -> QCoro::Task<> { *out = co_await std::move(t); };
    for (const char *name : {"pickBare", "pickTonal", "pickAction", "pickClickable"}) {
        std::optional<QVariant> value;
        const int before = tapsBelow();
        auto sheet = run(showAdaptiveSheet(root, &page), &value);
        ASSERT_TRUE(waitUntil([&] { return button("adaptiveSheet", name) != nullptr; })) << name;
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(button("adaptiveSheet", name)));
        ASSERT_TRUE(waitUntil([&] { return value.has_value(); })) << name;
        // A click that missed the target and hit the barrier would also fill the optional, but
        // with an invalid QVariant. This rules that out before the tap counter is trusted.
        EXPECT_TRUE(value->isValid()) << name;
        EXPECT_EQ(tapsBelow(), before) << name;
        ASSERT_TRUE(waitUntil([&] { return popup("adaptiveSheet") == nullptr; })) << name;
    }

    // Either answer will do here; the loop is about the page's counter staying as it was.
    for (const char *name : {"confirmButton", "cancelButton"}) {
        const int before = tapsBelow();
        start(confirmDialog(root, QStringLiteral("Leave?"), {}));
        ASSERT_TRUE(waitUntil([&] { return button("confirmDialog", name) != nullptr; })) << name;
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(button("confirmDialog", name)));
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); })) << name;
        EXPECT_EQ(tapsBelow(), before) << name;
        ASSERT_TRUE(waitUntil([&] { return popup("confirmDialog") == nullptr; })) << name;
    }

    const int before = tapsBelow();
    QMetaObject::invokeMethod(view->rootObject(), "openMenu");
    auto *pick = find("menuPick");
    ASSERT_TRUE(pick);
    // The menu is declared in the scene, so its item can be found while the menu is closed.
    // Visibility, not existence, tells that it has opened.
    ASSERT_TRUE(waitUntil([&] { return pick->isVisible(); }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(pick));
    ASSERT_TRUE(waitUntil([&] { return view->rootObject()->property("menuPicks").toInt() == 1; }));
    EXPECT_EQ(tapsBelow(), before) << "menu";
    // The barrier still answers its own tap: a check that the target below can fire at all.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitUntil([&] { return tapsBelow() == before + 1; })) << "nothing covers it now";

    // The shared buttons keep their taps to themselves outside popups too.
    for (const char *name : {"screenTonal", "screenAction"}) {
        const int below = tapsBelow();
        const int taps = view->rootObject()->property("buttonTaps").toInt();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(find(name)));
        // The count must rise by exactly one: zero would mean the click missed the button, and two
        // that it was handled twice. Both counters are read without a wait because QTest delivers
        // the click before it returns.
        EXPECT_EQ(view->rootObject()->property("buttonTaps").toInt(), taps + 1) << name;
        EXPECT_EQ(tapsBelow(), below) << name;
    }
}

} // namespace

// The top-most open sheet takes Escape even while the keyboard is on the page below it; a
// tooltip is no layer, and a modal sheet that does not close on Escape still keeps it.
TEST_F(DialogsTest, EscapeGoesToTheTopMostSheet)
{
    // The button for upper sits inside lower, and the one that closes sticky inside sticky,
    // because a modal popup keeps clicks from the page. The page's own buttons start at y 240,
    // below the 200 high lower popup.
    QQuickItem *root = show(QStringLiteral(R"(
        Item {
            anchors.fill: parent
            property int pageEscapes: 0
            TextInput {
                objectName: "pageField"; width: 100; height: 20; focus: true
                Keys.onEscapePressed: parent.pageEscapes++
            }
            // Buttons that open the layers; none takes the keyboard.
            Rectangle { objectName: "openTip"; x: 0; y: 240; width: 60; height: 30; TapHandler { onTapped: tip.open() } }
            Rectangle { objectName: "openLower"; x: 70; y: 240; width: 60; height: 30; TapHandler { onTapped: lower.open() } }
            Rectangle { objectName: "openSticky"; x: 140; y: 240; width: 60; height: 30; TapHandler { onTapped: sticky.open() } }
            Popup {
                id: lower; objectName: "lower"; modal: true; closePolicy: Popup.CloseOnEscape; width: 200; height: 200
                Rectangle { objectName: "openUpper"; x: 120; y: 150; width: 60; height: 30; TapHandler { onTapped: upper.open() } }
            }
            Popup { id: upper; objectName: "upper"; closePolicy: Popup.CloseOnEscape; width: 100; height: 100 }
            Popup {
                id: sticky; objectName: "sticky"; modal: true; closePolicy: Popup.NoAutoClose; width: 100; height: 100
                Rectangle { objectName: "closeSticky"; width: 60; height: 30; TapHandler { onTapped: sticky.close() } }
            }
            ToolTip { id: tip; objectName: "tip"; text: "tip" }
        })"),
                            {400, 300});
    ASSERT_TRUE(root);
    KeyLayers::install(*view);
    auto *field = find<QQuickItem>("pageField");
    ASSERT_TRUE(field);
    // These popups are part of the scene and exist while closed, so the lookup starts at the root
    // item and finds them at any time.
    const auto popupNamed = [&](const char *name) { return root->findChild<QObject *>(QString::fromLatin1(name)); };
    // An ASSERT in here leaves this lambda and not the test, and it needs the lambda to return
    // void.
    const auto tapOn = [&](const char *button) {
        auto *item = find<QQuickItem>(button);
        ASSERT_TRUE(item) << button;
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    };
    // A tap on the layer's button; the keyboard then goes back to the page's field.
    const auto open = [&](const char *name, const char *button) {
        tapOn(button);
        EXPECT_TRUE(waitUntil([&] { return popupNamed(name)->property("opened").toBool(); })) << name;
        // With the keyboard on the page's field, the next Escape starts below the open layer,
        // which is the case under test.
        field->forceActiveFocus();
    };
    const auto escapes = [&] { return root->property("pageEscapes").toInt(); };
    // A popup stays visible until its closing transition has ended, so a wait for this to turn
    // false covers the whole way to closed.
    const auto isOpen = [&](const char *name) { return popupNamed(name)->property("visible").toBool(); };
    field->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(escapes(), 1) << "with nothing open the page takes Escape";

    open("tip", "openTip");
    EXPECT_FALSE(KeyLayers::covered(field));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(escapes(), 2) << "a tooltip took Escape";

    open("lower", "openLower");
    open("upper", "openUpper");
    EXPECT_TRUE(KeyLayers::covered(field));
    // The first Escape must take upper alone and the second one lower, while the page's count
    // stays at 2 through both.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !isOpen("upper"); })) << "the top sheet stays";
    EXPECT_TRUE(isOpen("lower")) << "one Escape closed two sheets";
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !isOpen("lower"); }));
    EXPECT_EQ(escapes(), 2);

    open("sticky", "openSticky");
    // This popup has no automatic closing, so the key has to be swallowed: the popup stays open
    // and the page's count stays at 2.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(isOpen("sticky"));
    EXPECT_EQ(escapes(), 2) << "Escape went under a sheet that keeps it";
    tapOn("closeSticky");
    EXPECT_TRUE(waitUntil([&] { return !isOpen("sticky"); }));
    // With the popup closed by its own button, the page gets Escape again and the count goes from
    // 2 to 3.
    field->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(escapes(), 3);
}
