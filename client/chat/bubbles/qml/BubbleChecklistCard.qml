import QtQuick
import Vesk.Theme
import Vesk.Components

// A checklist: title, done/total counter and one row a task; a tap ticks a task when the
// list allows it.
Rectangle {
    id: root
    objectName: "checklistCard"
    required property var bubble
    // The bubble's BubbleChecklistPart.
    readonly property var part: bubble.content
    property bool ownSide: false
    property real maxWidth: 300
    // Room kept under the rows for the floating meta.
    property real bottomSpace: 0
    readonly property color textColor: ownSide ? "white" : colors.primaryText
    readonly property color mutedColor: ownSide ? colors.white(0.75) : colors.secondaryText

    BubblePalette {
        id: colors
    }

    width: Math.min(maxWidth, Math.max(220, column.implicitWidth + 28))
    height: column.height + 24 + bottomSpace
    radius: 20
    color: ownSide ? AppTheme.brand : "transparent"

    BubbleGlass {
        visible: !root.ownSide
        anchors.fill: parent
        radius: root.radius
    }

    Column {
        id: column
        x: 14
        y: 12
        width: root.width - 28
        Text {
            objectName: "checklistTitle"
            width: Math.min(implicitWidth, parent.width)
            textFormat: Text.PlainText
            text: root.part.title
            color: root.textColor
            font.pixelSize: AppTextStyle.live.pixelSize(15)
            font.weight: 600
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "checklistCounter"
            topPadding: 4
            bottomPadding: 8
            textFormat: Text.PlainText
            text: root.part.counter
            color: root.mutedColor
            font.pixelSize: AppTextStyle.live.pixelSize(13)
        }
        Column {
            spacing: 4
            Repeater {
                model: root.part.tasks
                delegate: Item {
                    id: task
                    required property var modelData
                    objectName: "checklistTask"
                    width: column.width
                    height: Math.max(20, taskText.height)
                    Rectangle {
                        y: 1
                        width: 20
                        height: 20
                        radius: 6
                        color: task.modelData.done ? root.textColor : "transparent"
                        border.width: task.modelData.done ? 0 : 1.6
                        border.color: root.textColor
                        AppIcon {
                            visible: task.modelData.done
                            anchors.centerIn: parent
                            icon: "check"
                            size: 15
                            color: root.ownSide ? AppTheme.brand : (colors.dark ? "black" : "white")
                        }
                    }
                    Text {
                        id: taskText
                        x: 28
                        width: Math.min(implicitWidth, parent.width - 28)
                        textFormat: Text.PlainText
                        text: task.modelData.text
                        color: root.textColor
                        font.pixelSize: AppTextStyle.live.pixelSize(15)
                        font.strikeout: task.modelData.done
                        wrapMode: Text.Wrap
                    }
                    TapHandler {
                        enabled: root.part.canMarkTasks
                        onTapped: root.bubble.toggleTask(task.modelData.index)
                    }
                    HoverHandler {
                        enabled: root.part.canMarkTasks
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }
    }
}
