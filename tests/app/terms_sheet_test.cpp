// The terms sheet on its own: the accept handler runs once per tap until it settles, the
// sheet closes when it succeeds and stays open when it fails; a dismissible sheet closes on
// Escape, the gate's does not.
#include "components/view_fixture.h"
#include "support/quick_settle.h"
#include "support/test_wait.h"

namespace {

// The accept handler returns a promise and parks its settler in root.settle, so the test decides
// when and how an accept ends: finish(true) resolves it, finish(false) rejects it. settle is null
// until the handler has run, so finish() needs a tap before it.
const char *const kSheet = R"(
import Vesk.Auth
Item {
    id: root
    property int calls: 0
    property bool dismissible: true
    property var settle: null
    property alias sheet: s
    TermsSheet {
        id: s
        dismissible: root.dismissible
        draggable: root.dismissible
        acceptHandler: () => {
            root.calls++
            return new Promise((resolve, reject) => { root.settle = ok => ok ? resolve() : reject("no") })
        }
    }
    function finish(ok) { root.settle(ok) }
}
)";

class TermsSheetTest : public ViewTest {
protected:
    // Returns null when the scene does not load. A sheet that never reports opened is recorded as
    // a failure but still returned, because ASSERT macros cannot be used in a function that
    // returns a value.
    QObject *open(bool dismissible)
    {
        root = show(QString::fromLatin1(kSheet), {600, 760});
        if (!root)
            return nullptr;
        root->setProperty("dismissible", dismissible);
        QObject *sheet = root->property("sheet").value<QObject *>();
        QMetaObject::invokeMethod(sheet, "open");
        EXPECT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        return sheet;
    }
    void tapAccept()
    {
        QQuickItem *button = find("acceptButton");
        ASSERT_TRUE(button);
        // The click needs window coordinates, so the button's centre is mapped out of its own.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void finish(bool ok) { QMetaObject::invokeMethod(root, "finish", Q_ARG(QVariant, ok)); }

    QQuickItem *root = nullptr;
};

} // namespace

TEST_F(TermsSheetTest, AcceptRunsOnceThenClosesAndAFailureKeepsItOpen)
{
    QObject *sheet = open(false);
    ASSERT_TRUE(sheet);
    tapAccept();
    tapAccept();
    EXPECT_EQ(root->property("calls").toInt(), 1) << "a second tap while busy does nothing";
    EXPECT_TRUE(sheet->property("busy").toBool());

    // The rejection has to clear busy as well as keep the sheet open; otherwise the next tap would
    // be ignored and calls would stay at 1.
    finish(false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("busy").toBool(); }));
    EXPECT_TRUE(sheet->property("opened").toBool());

    tapAccept();
    EXPECT_EQ(root->property("calls").toInt(), 2);
    finish(true);
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_FALSE(sheet->property("busy").toBool());
}

TEST_F(TermsSheetTest, OnlyADismissibleSheetClosesOnEscape)
{
    for (const bool dismissible : {false, true}) {
        QObject *sheet = open(dismissible);
        ASSERT_TRUE(sheet);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        // A closing sheet can stay visible during its transition, so the check waits until the
        // view is still.
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        EXPECT_EQ(sheet->property("visible").toBool(), !dismissible) << dismissible;
        EXPECT_EQ(root->property("calls").toInt(), 0);
    }
}
