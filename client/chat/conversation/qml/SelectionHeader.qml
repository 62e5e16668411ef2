import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The header while messages are selected: Cancel, "{n} messages selected", a search mark.
FrostedBar {
    id: root
    objectName: "selectionHeader"
    property int count: 0
    signal cancel()
    borderWidth: 0.5
    borderColor: FrostedStyle.opacity(AppColors.glassBorder, 0.35)
    DesktopClickable {
        objectName: "selectionCancel"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: cancelText.implicitWidth + 16
        height: 32
        radius: 8
        onTapped: root.cancel()
        Text {
            id: cancelText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: L10n.Strings.tr("countryPickerCancel")
            color: AppTheme.brand
            font.pixelSize: AppTextStyle.live.pixelSize(15)
        }
    }
    Text {
        objectName: "selectionCount"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: L10n.Strings.tr("chatSelectedMessagesCount", {value1: root.count})
        color: AppColors.textPrimary
        font.pixelSize: AppTextStyle.live.pixelSize(15)
        font.weight: Font.DemiBold
    }
    AppIcon {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        icon: "search"
        size: 20
        color: AppColors.textSecondary
    }
}
