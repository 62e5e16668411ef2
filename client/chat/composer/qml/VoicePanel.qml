import QtQuick
import Vesk.Theme
import Vesk.Chat.Composer

// The voice panel: status line, elapsed time and the press-and-hold record button.
Item {
    id: root
    required property VoiceRecorderPanel panel

    implicitHeight: 240
    height: visible ? implicitHeight : 0

    Column {
        anchors.centerIn: parent
        spacing: 0

        Text {
            objectName: "voiceStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 32)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: root.panel.statusText
            font.pixelSize: AppTextStyle.live.pixelSize(13)
            color: root.panel.cancelArmed ? AppTheme.tagRed : AppColors.textSecondary
        }

        Item { width: 1; height: 10 }

        Text {
            objectName: "voiceTime"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.panel.timeText
            font.pixelSize: AppTextStyle.live.pixelSize(16)
            font.weight: Font.Medium
            color: AppColors.textPrimary
            opacity: root.panel.recording ? 1 : 0.3
        }

        Item { width: 1; height: 16 }

        Rectangle {
            id: button
            objectName: "voiceRecordButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            radius: 42
            color: root.panel.cancelArmed ? AppTheme.tagRed : AppTheme.brand
            scale: root.panel.recording ? 1.12 : 1
            Behavior on scale { NumberAnimation { duration: 150 } }

            PanelGlyph {
                anchors.centerIn: parent
                size: 32
                color: "white"
                path: "M 12 3 C 10.3 3 9 4.3 9 6 L 9 12 C 9 13.7 10.3 15 12 15 C 13.7 15 15 13.7 15 12 L 15 6 C 15 4.3 13.7 3 12 3 Z M 5 11 C 5 15 8 18 12 18 C 16 18 19 15 19 11 M 12 18 L 12 21 M 8.5 21 L 15.5 21"
            }

            MouseArea {
                anchors.fill: parent
                preventStealing: true
                onPressed: mouse => root.panel.press(mapToItem(root, mouse.x, mouse.y).y)
                onPositionChanged: mouse => root.panel.move(mapToItem(root, mouse.x, mouse.y).y)
                onReleased: root.panel.release()
                onCanceled: root.panel.release()
            }
        }
    }
}
