import QtQuick
import Vesk.Theme
import Vesk.Components

// The summary as a card: its title, numbered bullets and the to-do line, in the colours of
// the share image.
Rectangle {
    id: root
    property string title: ""
    property var bullets: []
    property string todo: ""
    property string rangeLabel: ""
    property string chatTitle: ""

    width: parent ? parent.width : 320
    height: column.height + 32
    radius: 18
    color: AppColors.dark ? "#1C2230" : "#FFFFFF"
    border.color: AppColors.separator
    border.width: 1

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        Row {
            spacing: 8
            Text {
                text: "Vesk"
                font: AppTextStyle.live.bodyFont(600)
                color: AppColors.textPrimary
                textFormat: Text.PlainText
            }
            Rectangle {
                visible: root.rangeLabel.length > 0
                height: 22
                width: pill.implicitWidth + 16
                radius: 11
                color: FrostedStyle.opacity(AppTheme.brand, 0.15)
                Text {
                    id: pill
                    anchors.centerIn: parent
                    text: root.rangeLabel
                    font: AppTextStyle.live.captionFont(600)
                    color: AppTheme.brand
                    textFormat: Text.PlainText
                }
            }
        }
        Text {
            visible: root.chatTitle.length > 0
            width: parent.width
            text: root.chatTitle
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "summaryCardTitle"
            width: parent.width
            text: root.title
            font: AppTextStyle.live.titleFont()
            color: AppColors.textPrimary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Repeater {
            model: root.bullets
            delegate: Row {
                required property string modelData
                required property int index
                width: column.width
                spacing: 10
                Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    color: AppTheme.brand
                    Text {
                        anchors.centerIn: parent
                        text: String(index + 1)
                        font: AppTextStyle.live.captionFont(700)
                        color: "white"
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    objectName: "summaryBullet"
                    width: parent.width - 32
                    text: modelData
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                    wrapMode: Text.Wrap
                    lineHeight: 1.25
                    textFormat: Text.PlainText
                }
            }
        }
        Rectangle {
            visible: root.todo.length > 0
            width: parent.width
            height: todoText.height + 20
            radius: 12
            color: FrostedStyle.opacity(AppTheme.brand, 0.12)
            Text {
                id: todoText
                x: 12
                y: 10
                width: parent.width - 24
                text: root.todo
                font: AppTextStyle.live.bodyFont(600)
                color: AppTheme.brand
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }
}
