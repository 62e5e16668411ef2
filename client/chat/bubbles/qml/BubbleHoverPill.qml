import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The quick actions over a hovered bubble: reply and the action menu.
Rectangle {
    id: root
    signal reply()
    signal more()

    objectName: "hoverPill"
    width: pillRow.implicitWidth
    height: 28
    radius: 16
    color: "#2C2C2E"
    // Its shadow, drawn without effects so that every scene graph backend shows it.
    Rectangle {
        z: -1
        y: 2
        width: parent.width
        height: parent.height
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.28)
    }
    Row {
        id: pillRow
        Repeater {
            model: [
                { icon: "reply", tip: L10n.Strings.tr("messageActionQuote") },
                { icon: "more", tip: "…" }
            ]
            delegate: ToolButton {
                required property var modelData
                required property int index
                objectName: index === 0 ? "hoverReply" : "hoverMore"
                width: 28
                height: 28
                hoverEnabled: true
                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        icon: modelData.icon
                        size: 14
                        color: "white"
                    }
                }
                background: Rectangle {
                    radius: 14
                    color: parent.pressed ? Qt.rgba(1, 1, 1, 0.22) : parent.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                }
                ToolTip.visible: hovered && modelData.tip !== ""
                ToolTip.delay: 400
                ToolTip.text: modelData.tip
                onClicked: index === 0 ? root.reply() : root.more()
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
