import QtQuick
import Vesk.Theme
import Vesk.Chat.Stickers
import Vesk.Chat.Conversation

// The expanded reaction picker: a grid of seven columns and, for a premium user, a strip
// of tabs (standard emoji, then one per custom-emoji set).
Rectangle {
    id: root
    required property ReactionPickerModel model
    signal chosen(string emoji)
    signal customChosen(string customEmojiId)

    objectName: "reactionPicker"
    color: "#2C2C2E"
    radius: 18
    clip: true
    implicitWidth: 300
    implicitHeight: 268
    readonly property bool hasTabs: model.tabs.length > 0

    GridView {
        id: grid
        objectName: "reactionGrid"
        anchors.fill: parent
        anchors.bottomMargin: root.hasTabs ? 46 : 0
        anchors.margins: 4
        cellWidth: (root.width - 8) / 7
        cellHeight: cellWidth
        clip: true
        model: root.model.content
        delegate: Item {
            id: cell
            required property var modelData
            objectName: "reactionCell"
            width: grid.cellWidth
            height: grid.cellHeight
            Text {
                anchors.centerIn: parent
                visible: cell.modelData.customEmojiId === "0"
                text: cell.modelData.emoji
                font.pixelSize: 26
                font.family: "Noto Color Emoji"
                textFormat: Text.PlainText
            }
            Loader {
                anchors.centerIn: parent
                active: cell.modelData.customEmojiId !== "0"
                sourceComponent: CustomEmojiView {
                    customEmojiKey: cell.modelData.customEmojiId
                    size: 26
                    color: "white"
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: cell.modelData.customEmojiId === "0" ? root.chosen(cell.modelData.emoji)
                                                                : root.customChosen(cell.modelData.customEmojiId)
            }
        }
    }

    Item {
        objectName: "reactionTabs"
        visible: root.hasTabs
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 46
        Rectangle {
            width: parent.width
            height: 0.5
            color: "#3A3A3C"
        }
        ListView {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            anchors.topMargin: 5
            anchors.bottomMargin: 5
            orientation: ListView.Horizontal
            clip: true
            model: root.model.tabs
            delegate: Item {
                id: tab
                required property var modelData
                required property int index
                objectName: "reactionTab"
                width: 44
                height: 36
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 8
                    color: root.model.selectedTab === tab.modelData.key ? "#4A4A4E" : "transparent"
                }
                MessageMenuGlyph {
                    anchors.centerIn: parent
                    visible: tab.index === 0 || tab.modelData.customEmojiId === "0"
                    icon: tab.index === 0 ? "smile" : "pack"
                    color: Qt.rgba(1, 1, 1, 0.7)
                    size: tab.index === 0 ? 22 : 20
                }
                Loader {
                    anchors.centerIn: parent
                    active: tab.index > 0 && tab.modelData.customEmojiId !== "0"
                    sourceComponent: CustomEmojiView {
                        customEmojiKey: tab.modelData.customEmojiId
                        size: 26
                        color: "white"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.selectedTab = tab.modelData.key
                }
            }
        }
    }
}
