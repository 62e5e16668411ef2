import QtQuick
import Vesk.Theme
import Vesk.Components

// One row of the panel's module card: a coloured glyph, the label, a count badge, a chevron.
Item {
    id: root
    property string glyph: ""
    property color glyphColor: AppTheme.brand
    property string label: ""
    // Empty for no badge.
    property string badge: ""
    signal activated()

    implicitHeight: 54
    width: parent ? parent.width : 0

    Rectangle {
        anchors.fill: parent
        color: AppColors.textPrimary
        opacity: mouse.containsMouse ? 0.05 : 0
    }
    PathGlyph {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        color: root.glyphColor
        path: root.glyph
    }
    Text {
        anchors.left: icon.right
        anchors.leftMargin: 14
        anchors.right: badgePill.visible ? badgePill.left : chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.label
        font.pixelSize: 15
        color: AppColors.textPrimary
        elide: Text.ElideRight
    }
    Rectangle {
        id: badgePill
        objectName: "moduleBadge"
        visible: root.badge !== ""
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 20
        width: Math.max(20, badgeText.implicitWidth + 12)
        radius: 10
        color: AppTheme.brand
        Text {
            id: badgeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.badge
            color: "white"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
    AppIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        icon: "forward"
        size: 16
        color: AppColors.textTertiary
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
}
