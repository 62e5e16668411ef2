import QtQuick
import Vesk.Theme
import Vesk.L10n as L10n

// The root page of a tab whose screen is not here yet: its glyph and name, centred.
Item {
    id: root
    property string icon: ""
    property string labelKey: ""

    Column {
        anchors.centerIn: parent
        spacing: 12
        TabIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: root.icon
            size: 48
            color: AppColors.textTertiary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr(root.labelKey)
            font: AppTextStyle.live.bodyFont(500)
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }
}
