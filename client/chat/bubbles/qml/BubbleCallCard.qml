import QtQuick
import Vesk.Theme
import Vesk.Components

// A call record: phone or camera and the outcome or duration; a tap calls back.
Item {
    id: root
    objectName: "callCard"
    required property var bubble
    // The bubble's BubbleCallPart.
    readonly property var part: bubble.content
    property bool ownSide: false
    // Room kept at the end for the floating meta.
    property real metaWidth: 0
    readonly property color lineColor: part.alarm ? "#FF3B30" : ownSide ? "white" : AppColors.textPrimary

    width: line.implicitWidth + 28 + metaWidth
    height: 44

    BubbleGlass {
        anchors.fill: parent
        ownSide: root.ownSide
    }
    Row {
        id: line
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: root.part.isVideo ? "video" : "phone"
            size: 18
            color: root.lineColor
        }
        Text {
            objectName: "callText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.part.text
            color: root.lineColor
            font.pixelSize: AppTextStyle.live.pixelSize(15)
        }
    }
    TapHandler {
        onTapped: root.bubble.callBack()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
