import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A centred icon and message for an empty list.
Item {
    id: root
    property string message: ""
    property string icon: "chat"
    property bool compact: false

    implicitWidth: column.implicitWidth + 2 * column.side
    implicitHeight: column.implicitHeight

    Column {
        id: column
        readonly property real side: root.compact ? 24 : 36
        anchors.centerIn: parent
        width: Math.max(0, root.width - 2 * side)
        spacing: root.compact ? 12 : 14
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: root.icon
            size: root.compact ? 28 : 48
            color: AppColors.textTertiary
        }
        Text {
            objectName: "emptyMessage"
            width: parent.width
            text: L10n.Strings.tr(root.message)
            font: AppTextStyle.live.bodyFont(500)
            color: AppColors.textTertiary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
