import QtQuick
import Vesk.Theme
import Vesk.Components

// A tonal pill button: brand text on a light brand fill. Tab reaches it; Enter and Space
// press it.
Rectangle {
    id: root
    property string text: ""
    signal clicked()

    implicitWidth: label.implicitWidth + 32
    implicitHeight: 36
    radius: height / 2
    color: FrostedStyle.opacity(AppTheme.brand, hover.hovered && enabled ? 0.22 : 0.14)
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    Keys.onReturnPressed: if (enabled) root.clicked()
    Keys.onEnterPressed: if (enabled) root.clicked()
    Keys.onSpacePressed: if (enabled) root.clicked()

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        font: AppTextStyle.live.footnoteFont(600)
        color: AppTheme.brand
        textFormat: Text.PlainText
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    // Takes the press for itself, so a tap does not also press what lies under the button.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.clicked()
    }
    FocusRing {}
}
