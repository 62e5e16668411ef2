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

    // Views and the edited mark, before the time.
    Loader {
        active: root.bubble.viewsText !== "" || root.bubble.isEdited
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: leadingMarks
    }
    Text {
        objectName: "metaTime"
        visible: text !== ""
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.bubble.timeText
        color: root.metaColor
        font.pixelSize: AppTextStyle.live.pixelSize(11)
        font.weight: 500
    }
    // A gap of 3, then the ticks.
    Loader {
        active: root.bubble.ticks !== 0
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: tickMarks
    }

    Component {
        id: leadingMarks
        Row {
            Loader {
                active: root.bubble.viewsText !== ""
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
                            textFormat: Text.PlainText
                            text: root.bubble.viewsText
                            color: root.metaColor
                            font.pixelSize: AppTextStyle.live.pixelSize(11)
                            font.weight: 500
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "·"
                        color: Qt.rgba(root.metaColor.r, root.metaColor.g, root.metaColor.b, 0.7)
                        font.pixelSize: AppTextStyle.live.pixelSize(11)
                        leftPadding: 4
                        rightPadding: 4
                    }
                }
            }
            // The edited mark and the gap of 3 after it.
            Loader {
                active: root.bubble.isEdited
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
        }
    }

    // 1 failed, 2 sending, 3 read (two checks), 4 sent.
    Component {
        id: tickMarks
        Item {
            readonly property int ticks: root.bubble.ticks
            objectName: "metaTicks"
            width: 3 + (ticks === 3 ? 16 : 13)
            height: 12
            AppIcon {
                x: 3
                // Anchored as the row centres its marks; the checks sit 1 above the box.
                anchors.verticalCenter: parent.ticks <= 2 ? parent.verticalCenter : undefined
                y: -1
                icon: parent.ticks === 1 ? "alert" : parent.ticks === 2 ? "clock" : "check"
                size: parent.ticks === 2 ? 12 : 13
                color: parent.ticks === 1 ? "#FF5A5A" : root.metaColor
            }
            Loader {
                active: parent.ticks === 3
                x: 3 + 4
                y: -1
                sourceComponent: AppIcon {
                    icon: "check"
                    size: 13
                    color: root.metaColor
                }
            }
        }
    }
}
