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

    Row {
        objectName: "metaViews"
        visible: root.bubble.viewsText !== ""
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "eye"
            size: 12
            color: root.metaColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.bubble.viewsText
            color: root.metaColor
            font.pixelSize: 11
            font.weight: 500
        }
    }
    Text {
        visible: root.bubble.viewsText !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: "·"
        color: Qt.rgba(root.metaColor.r, root.metaColor.g, root.metaColor.b, root.metaColor.a * 0.7)
        font.pixelSize: 11
        leftPadding: 4
        rightPadding: 4
    }
    AppIcon {
        objectName: "metaEdited"
        visible: root.bubble.isEdited
        anchors.verticalCenter: parent.verticalCenter
        icon: "pencil"
        size: 11
        color: root.metaColor
    }
    Item {
        visible: root.bubble.isEdited
        width: 3
        height: 1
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
    // 1 failed, 2 sending, 3 read, 4 sent.
    Item {
        objectName: "metaTicks"
        visible: root.bubble.ticks !== 0
        anchors.verticalCenter: parent.verticalCenter
        width: root.bubble.ticks === 3 ? 16 : 13
        height: 12
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.bubble.ticks === 1 || root.bubble.ticks === 2
            icon: root.bubble.ticks === 1 ? "alert" : "clock"
            size: root.bubble.ticks === 1 ? 13 : 12
            color: root.bubble.ticks === 1 ? "#FF5A5A" : root.metaColor
        }
        AppIcon {
            y: -1
            visible: root.bubble.ticks >= 3
            icon: "check"
            size: 13
            color: root.metaColor
        }
        AppIcon {
            x: 4
            y: -1
            visible: root.bubble.ticks === 3
            icon: "check"
            size: 13
            color: root.metaColor
        }
    }
}
