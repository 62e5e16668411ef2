import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A chat's actions at the place of the right click; a tap beside it, a right click or
// Escape closes it without acting.
Item {
    id: root
    // Maps {labelKey, color, id}.
    required property var actions
    required property point position
    signal chosen(string actionId)
    signal closeRequested()

    anchors.fill: parent
    focus: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true
            root.closeRequested()
        }
    }

    MouseArea {
        objectName: "contextMenuBarrier"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        // On release: a press that closed the menu would reach the row below on its release.
        onClicked: root.closeRequested()
    }
    FrostedSurface {
        objectName: "chatContextMenu"
        blur: GlassBlur.Thick
        radius: 22
        showBorder: true
        showShadow: true
        x: root.position.x
        y: root.position.y
        width: 200
        height: entries.height + 8
        Column {
            id: entries
            y: 4
            width: parent.width
            Repeater {
                model: root.actions
                delegate: Item {
                    required property var modelData
                    objectName: "contextMenuEntry"
                    width: 200
                    height: 44
                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        radius: 8
                        color: hover.hovered ? AppColors.hover : "transparent"
                    }
                    HoverHandler {
                        id: hover
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.chosen(modelData.id)
                    }
                    Rectangle {
                        id: dot
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: modelData.color.valid ? modelData.color : AppTheme.brand
                    }
                    Text {
                        objectName: "contextMenuLabel"
                        anchors.left: dot.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: L10n.Strings.tr(modelData.labelKey)
                        font.pixelSize: 15
                        color: modelData.labelKey === "chatDelete" ? AppTheme.tagRed : AppColors.textPrimary
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
