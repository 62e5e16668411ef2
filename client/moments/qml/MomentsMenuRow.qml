import QtQuick
import Vesk.Theme
import Vesk.Components

// One row of the Moments hub: a coloured icon, the title, an optional trailing item and a
// chevron; the whole row is one tap target.
DesktopClickable {
    id: root
    property string icon: "chat"
    property color iconColor: AppTheme.brand
    property string title: ""
    property Component trailing: null

    implicitHeight: 50
    radius: 14

    Item {
        id: slot
        x: 10
        width: 36
        height: parent.height
        AppIcon {
            anchors.centerIn: parent
            icon: root.icon
            size: 25
            color: root.iconColor
        }
    }
    Text {
        id: label
        objectName: "menuRowTitle"
        anchors.left: slot.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, chevron.x - x - 80))
        textFormat: Text.PlainText
        text: root.title
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 16
        color: AppColors.textPrimary
    }
    Loader {
        objectName: "menuRowTrailing"
        anchors.left: label.right
        anchors.leftMargin: 8
        anchors.right: chevron.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        height: 30
        sourceComponent: root.trailing
    }
    AppIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        icon: "forward"
        size: 16
        color: AppColors.textTertiary
    }
}
