import QtQuick
import Vesk.Theme

// A dice roll on the bubble's fill: its emoji springing in and the value once known, with the
// meta and chips floating below.
BubbleFloatingMeta {
    id: root
    signal cancelUpload()

    // The bubble's BubbleDicePart.
    readonly property var part: bubble.content

    content: Item {
        width: 96
        height: dice.height + 20
        BubbleGlass {
            anchors.fill: parent
            ownSide: root.ownSide
        }
        Column {
            id: dice
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: root.part.emoji
                font.pixelSize: AppTextStyle.live.pixelSize(64)
                lineHeight: 1.0
                scale: 0.88
                Component.onCompleted: diceIn.start()
                NumberAnimation on scale {
                    id: diceIn
                    running: false
                    from: 0.88
                    to: 1.0
                    duration: 260
                    easing.type: Easing.OutBack
                }
            }
            Rectangle {
                visible: root.part.valueText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: diceValue.implicitWidth + 16
                height: diceValue.implicitHeight + 4
                radius: height / 2
                color: root.ownSide ? Qt.rgba(1, 1, 1, 0.16) : AppColors.surface
                Text {
                    id: diceValue
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.part.valueText
                    color: root.ownSide ? "white" : AppColors.textSecondary
                    font.pixelSize: AppTextStyle.live.pixelSize(13)
                    font.bold: true
                }
            }
        }
        Loader {
            active: root.ownSide && root.bubble.isSending
            anchors.fill: parent
            sourceComponent: BubbleUploadOverlay {
                radius: 12
                progress: root.bubble.uploadProgress
                onCancel: root.cancelUpload()
            }
        }
    }
}
