import QtQuick
import QtQuick.Controls
import Vesk.Theme

// The reaction menu of a post: six emoji in one row; a tap closes it and reacts.
Popup {
    id: root
    objectName: "topicReactionMenu"
    property var emojis: []
    property var messageId: 0
    signal chosen(var messageId, string emoji)
    function openFor(id) {
        root.messageId = id
        root.open()
    }
    parent: Overlay.overlay
    modal: true
    dim: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    width: Math.min(parent ? parent.width - 32 : 360, 420)
    height: 84
    padding: 12
    background: Rectangle {
        radius: 16
        color: AppColors.background
    }
    contentItem: Row {
        Repeater {
            model: root.emojis
            delegate: Item {
                required property string modelData
                required property int index
                objectName: "topicReaction_" + index
                width: (root.width - 24) / Math.max(1, root.emojis.length)
                height: 60
                Text {
                    anchors.centerIn: parent
                    text: parent.modelData
                    font.pixelSize: 32
                    textFormat: Text.PlainText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        root.close()
                        root.chosen(root.messageId, parent.modelData)
                    }
                }
            }
        }
    }
}
