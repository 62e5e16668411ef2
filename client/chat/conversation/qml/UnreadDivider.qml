import QtQuick
import Vesk.Theme
import Vesk.L10n as L10n

// A line, "New messages below", a line.
Item {
    id: root
    objectName: "unreadDivider"
    implicitHeight: 33
    height: implicitHeight
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: label.x - 10 - x
        height: 1
        color: AppColors.separator
    }
    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: L10n.Strings.tr("chatNewMessagesDivider")
        font.pixelSize: 12
        color: AppColors.textSecondary
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        x: label.x + label.width + 10
        width: root.width - 16 - x
        height: 1
        color: AppColors.separator
    }
}
