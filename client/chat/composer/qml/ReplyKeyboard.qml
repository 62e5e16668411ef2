import QtQuick
import QtQuick.Controls
import Vesk.Theme

// A bot's reply keyboard: one line of equal-width cells per button row.
Item {
    id: root
    property var rows: []
    signal pressed(int row, int column)

    implicitHeight: visible ? lines.implicitHeight + 14 : 0
    height: implicitHeight

    Rectangle {
        width: parent.width
        height: 0.5
        color: AppColors.separator
    }

    Column {
        id: lines
        x: 8
        y: 6
        width: root.width - 16
        spacing: 6
        Repeater {
            model: root.rows
            delegate: Row {
                id: line
                required property var modelData
                required property int index
                readonly property int rowIndex: index
                width: lines.width
                spacing: 6
                Repeater {
                    model: line.modelData
                    delegate: AbstractButton {
                        required property string modelData
                        required property int index
                        objectName: "replyKeyboardCell"
                        width: (line.width - 6 * (line.modelData.length - 1)) / line.modelData.length
                        height: 40
                        hoverEnabled: true
                        background: Rectangle {
                            radius: 15
                            color: parent.hovered ? AppColors.hover : "transparent"
                            border.width: 0.5
                            border.color: Qt.rgba(AppColors.separator.r, AppColors.separator.g, AppColors.separator.b, 0.7)
                        }
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: parent.modelData
                            font.pixelSize: AppTextStyle.live.pixelSize(15)
                            font.weight: Font.Medium
                            color: AppColors.textPrimary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        onClicked: root.pressed(line.rowIndex, index)
                    }
                }
            }
        }
    }
}
