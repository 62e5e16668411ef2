import QtQuick
import Vesk.Theme
import Vesk.L10n as L10n

// An empty detail pane of the split layout: the chat wallpaper with the tab's glyph and a
// quiet hint in the middle.
ChatWallpaperLayer {
    id: root
    objectName: "splitEmptyPane"
    property string icon: "messages"
    property string messageKey: ""

    Column {
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 72)
        spacing: 14
        TabIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: root.icon
            size: 48
            color: AppColors.textTertiary
        }
        Text {
            objectName: "splitEmptyMessage"
            width: parent.width
            text: L10n.Strings.tr(root.messageKey)
            font: AppTextStyle.live.bodyFont(500)
            color: AppColors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
