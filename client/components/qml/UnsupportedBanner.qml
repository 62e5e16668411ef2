import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A notice that the platform may not support changing the app icon.
Rectangle {
    id: root
    radius: 16
    color: AppColors.banner
    implicitHeight: row.implicitHeight + 24
    implicitWidth: 320

    Row {
        id: row
        x: 16
        y: 12
        width: root.width - 32
        spacing: 12
        AppIcon {
            icon: "info"
            size: 18
            color: AppColors.textSecondary
        }
        Text {
            width: row.width - 18 - 12
            textFormat: Text.PlainText
            text: L10n.Strings.tr("appIconUnsupported")
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
        }
    }
}
