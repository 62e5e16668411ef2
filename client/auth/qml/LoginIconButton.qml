import QtQuick
import Vesk.Auth
import QtQuick.Templates as T
import Vesk.Theme
import Vesk.Components

// An icon of the login screen's top row with a tooltip, an optional count badge and an
// optional dot; disabled, it is drawn in the tertiary colour and ignores taps.
Item {
    id: root
    property string icon
    property string tooltip
    property string badgeText
    property bool dot: false
    property color color: AppColors.textPrimary
    property real size: 25
    signal tapped()
    signal longPressed()
    property bool longPressEnabled: false

    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: true
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    LoginGlyph {
        id: glyph
        anchors.centerIn: parent
        icon: root.icon
        size: root.size
        color: root.enabled ? root.color : AppColors.textTertiary
    }
    Rectangle {
        objectName: root.objectName + "Badge"
        visible: root.badgeText !== ""
        anchors.left: glyph.right
        anchors.leftMargin: -10
        anchors.bottom: glyph.top
        anchors.bottomMargin: -8
        height: 16
        width: Math.max(16, badgeLabel.implicitWidth + 8)
        radius: 8
        color: AppTheme.unreadBadge
        Text {
            id: badgeLabel
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.badgeText
            color: "white"
            font.pixelSize: 10
            font.bold: true
        }
    }
    Rectangle {
        visible: root.dot
        anchors.right: glyph.right
        anchors.top: glyph.top
        width: 7
        height: 7
        radius: 3.5
        color: root.color
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
        onPressAndHold: if (root.longPressEnabled) root.longPressed()
    }
    FocusRing {
        radius: 12
    }
    T.ToolTip.visible: (mouse.containsMouse || root.activeFocus) && root.tooltip !== ""
    T.ToolTip.text: root.tooltip
    T.ToolTip.delay: 500
}
