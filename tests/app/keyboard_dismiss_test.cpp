// A press outside the focused field takes its focus; a press inside keeps it; the press
// still reaches what is under it.
#include "app/keyboard_dismiss_on_tap.h"
#include "components/view_fixture.h"

namespace {

class KeyboardDismissTest : public ViewTest {};

// Mouse events use window coordinates, so the item's centre is mapped to the scene first. With the
// root at the origin, the button at (10, 100), sized 120 by 40, is clicked at (70, 120), outside
// the field.
void pressAt(QQuickView &view, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace

TEST_F(KeyboardDismissTest, PressOutsideTheFocusedFieldTakesItsFocus)
{
    QQuickItem *root = show(R"(
Item {
    property int taps: 0
    TextField { objectName: "field"; x: 10; y: 10; width: 200; height: 40 }
    Rectangle {
        objectName: "button"; x: 10; y: 100; width: 120; height: 40
        MouseArea { anchors.fill: parent; onClicked: parent.parent.taps++ }
    }
})");
    ASSERT_TRUE(root);
    KeyboardDismissOnTap::install(*view);
    QQuickItem *field = find("field");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());

    // The inside press comes first, because it needs the focus that the next press takes away.
    pressAt(*view, field);
    EXPECT_TRUE(field->hasActiveFocus()) << "a press inside keeps the focus";

    pressAt(*view, find("button"));
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_EQ(root->property("taps").toInt(), 1) << "the press still reaches the button";
}
