import QtQuick
import Vesk.Theme
import Vesk.Components

// Views, edited mark, time and, on the own side, the delivery ticks of one message.
Row {
    id: root
    property var bubble
    property color metaColor: AppColors.textTertiary

    spacing: 0
    height: 14

    Text {
        objectName: "metaViews"
        visible: root.bubble.viewsText !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: "👁\u2009" + root.bubble.viewsText
        color: root.metaColor
        font.pixelSize: 11
        font.weight: 500
        rightPadding: 4
    }
    Text {
        visible: root.bubble.viewsText !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: "·"
        color: Qt.rgba(root.metaColor.r, root.metaColor.g, root.metaColor.b, root.metaColor.a * 0.7)
        font.pixelSize: 11
        rightPadding: 4
    }
    Text {
        objectName: "metaEdited"
        visible: root.bubble.isEdited
        anchors.verticalCenter: parent.verticalCenter
        text: "✎"
        color: root.metaColor
        font.pixelSize: 11
        rightPadding: 3
    }
    Text {
        objectName: "metaTime"
        visible: text !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: root.bubble.timeText
        color: root.metaColor
        font.pixelSize: 11
        font.weight: 500
    }
    Item {
        visible: root.bubble.ticks !== 0
        width: 3
        height: 1
    }
    Item {
        objectName: "metaTicks"
        visible: root.bubble.ticks !== 0
        anchors.verticalCenter: parent.verticalCenter
        width: root.bubble.ticks === 3 ? 16 : 13
        height: 12
        Text {
            y: -2
            text: root.bubble.ticks === 1 ? "!" : root.bubble.ticks === 2 ? "◷" : "✓"
            color: root.bubble.ticks === 1 ? "#FF5A5A" : root.metaColor
            font.pixelSize: 12
            font.bold: root.bubble.ticks === 1
        }
        Text {
            x: 4
            y: -2
            visible: root.bubble.ticks === 3
            text: "✓"
            color: root.metaColor
            font.pixelSize: 12
        }
    }
}
