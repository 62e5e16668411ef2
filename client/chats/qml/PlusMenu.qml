import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// Create a group, create a channel, add a friend or group.
ChatDropdown {
    id: root
    signal chosen(string key)

    Column {
        width: 220
        topPadding: 4
        bottomPadding: 4
        Repeater {
            model: [
                { key: "chatListCreateGroup", icon: "group" },
                { key: "chatListCreateChannel", icon: "channel" },
                { key: "chatListAddFriendOrGroup", icon: "person" }
            ]
            delegate: Item {
                required property var modelData
                objectName: "plusMenuItem"
                width: 220
                height: 50
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 12
                    color: hover.hovered ? AppColors.hover : "transparent"
                }
                HoverHandler {
                    id: hover
                }
                // A mouse area, not a tap handler: it takes the press, so nothing below sees it.
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.chosen(modelData.key)
                }
                Item {
                    id: slot
                    x: 16
                    width: 24
                    height: parent.height
                    ChatListIcon {
                        anchors.centerIn: parent
                        icon: modelData.icon
                        size: 19
                        color: AppColors.textPrimary
                    }
                }
                Text {
                    anchors.left: slot.right
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr(modelData.key)
                    font.pixelSize: 16
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                }
            }
        }
    }
}
