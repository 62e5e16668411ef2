import QtQuick
import Vesk.Theme
import Vesk.Components

// A dialog button: 44 high, corners of 16; red when destructive, brand when primary,
// else the control fill.
Rectangle {
    id: root
    property string label: ""
    property bool destructive: false
    property bool primary: false
    // The width the label needs on one line.
    readonly property real labelWidth: labelText.implicitWidth + 16
    signal tapped()

    implicitHeight: 44
    height: 44
    radius: 16
    color: destructive ? "#FF3B30" : primary ? AppTheme.brand : AppColors.fill

    Text {
        id: labelText
        objectName: "dialogActionLabel"
        anchors.centerIn: parent
        width: parent.width - 16
        textFormat: Text.PlainText
        text: root.label
        font: AppTextStyle.live.bodyFont(600)
        color: root.destructive || root.primary ? "white" : AppColors.textPrimary
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }
    // Takes the press for itself, so a tap does not also press what lies under the button.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.tapped()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
