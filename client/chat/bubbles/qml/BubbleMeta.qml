import QtQuick
import Vesk.Theme
import Vesk.Components

// Views, edited mark, time and, on the own side, the delivery ticks of one message. Only
// the time is always made; the other marks come in when the message has them.
Row {
    id: root
    property var bubble
    property color metaColor: AppColors.textTertiary

    spacing: 0
    height: 14

    Loader {
        active: root.bubble.viewsText !== ""
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Row {
            Row {
                objectName: "metaViews"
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
                anchors.verticalCenter: parent.verticalCenter
                text: "·"
                color: Qt.rgba(root.metaColor.r, root.metaColor.g, root.metaColor.b, root.metaColor.a * 0.7)
                font.pixelSize: 11
                leftPadding: 4
                rightPadding: 4
            }
        }
    }
    // The edited mark and the gap of 3 after it.
    Loader {
        active: root.bubble.isEdited
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Item {
            width: 11 + 3
            height: 11
            AppIcon {
                objectName: "metaEdited"
                icon: "pencil"
                size: 11
                color: root.metaColor
            }
        }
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
    // A gap of 3, then the ticks: 1 failed, 2 sending, 3 read, 4 sent.
    Loader {
        active: root.bubble.ticks !== 0
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.bubble.ticks === 3 ? readTicks : root.bubble.ticks === 4 ? sentTick : pendingMark
    }
    Component {
        id: pendingMark
        Item {
            objectName: "metaTicks"
            width: 3 + 13
            height: 12
            AppIcon {
                x: 3
                anchors.verticalCenter: parent.verticalCenter
                icon: root.bubble.ticks === 1 ? "alert" : "clock"
                size: root.bubble.ticks === 1 ? 13 : 12
                color: root.bubble.ticks === 1 ? "#FF5A5A" : root.metaColor
            }
        }
    }
    Component {
        id: sentTick
        Item {
            objectName: "metaTicks"
            width: 3 + 13
            height: 12
            AppIcon {
                x: 3
                y: -1
                icon: "check"
                size: 13
                color: root.metaColor
            }
        }
    }
    Component {
        id: readTicks
        Item {
            objectName: "metaTicks"
            width: 3 + 16
            height: 12
            AppIcon {
                x: 3
                y: -1
                icon: "check"
                size: 13
                color: root.metaColor
            }
            AppIcon {
                x: 3 + 4
                y: -1
                icon: "check"
                size: 13
                color: root.metaColor
            }
        }
    }
}
