import QtQuick
import Vesk.Theme
import Vesk.Chat.Conversation

// The quick reaction bar: seven emoji and the button that widens it into the picker.
Rectangle {
    id: root
    required property ReactionPickerModel model
    signal chosen(string emoji)

    objectName: "reactionBar"
    color: "#2C2C2E"
    radius: 24
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 48

    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: root.model.quickEmoji
            delegate: Item {
                required property string modelData
                objectName: "quickReaction"
                width: 40
                height: 36
                Text {
                    anchors.centerIn: parent
                    text: parent.modelData
                    font.pixelSize: 28
                    font.family: "Noto Color Emoji"
                    textFormat: Text.PlainText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.chosen(parent.modelData)
                }
            }
        }
        Item {
            width: 2
            height: 1
        }
        Rectangle {
            objectName: "reactionExpand"
            width: 34
            height: 34
            radius: 17
            anchors.verticalCenter: parent.verticalCenter
            color: "#3A3A3C"
            MessageMenuGlyph {
                anchors.centerIn: parent
                icon: "expand"
                color: "white"
                size: 22
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.model.expand()
            }
        }
    }
}
