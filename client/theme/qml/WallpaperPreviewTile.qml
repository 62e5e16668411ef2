import QtQuick
import Vesk.Theme
import Vesk.L10n as L10n

// A 72 x 96 preview of a wallpaper with its label; a tap anywhere calls tapped().
Column {
    id: root
    property string wallpaperId: "aurora"
    property string labelKey: ""
    property bool selected: false
    signal tapped()

    spacing: 6
    width: 72

    Item {
        width: 72
        height: 96
        SoftShadow {
            anchors.fill: parent
            radius: 16
            color: AppColors.shadow
            offsetY: 2
            blur: 8
        }
        ChatWallpaperPainter {
            anchors.fill: parent
            cornerRadius: 16
            wallpaperId: root.wallpaperId
            dark: AppColors.dark
        }
        Rectangle {
            objectName: "tileBorder"
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: root.selected ? 2.5 : 1.0
            border.color: root.selected ? AppTheme.brand : AppColors.glassBorder
        }
    }
    Text {
        objectName: "tileLabel"
        width: parent.width
        textFormat: Text.PlainText
        text: L10n.Strings.tr(root.labelKey)
        font: AppTextStyle.live.captionFont()
        color: root.selected ? AppTheme.brand : AppColors.textSecondary
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
