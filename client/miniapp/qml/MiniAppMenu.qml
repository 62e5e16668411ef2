import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Miniapp

// The page's menu: full screen, reload, close.
Rectangle {
    id: root
    required property MiniAppPageViewModel page

    objectName: "miniAppMenu"
    visible: false
    width: 220
    height: column.height + 8
    radius: 14
    color: Qt.rgba(AppColors.card.r, AppColors.card.g, AppColors.card.b, 1)
    border.color: AppColors.separator
    border.width: 1

    Column {
        id: column
        y: 4
        width: parent.width
        Repeater {
            model: [
                { icon: root.page.windowFullScreen ? "minus" : "crop",
                  label: root.page.windowFullScreen ? "miniAppExitFullscreen" : "miniAppFullscreen", action: 0 },
                { icon: "rotate", label: "miniAppReload", action: 1 },
                { icon: "close", label: "miniAppClose", action: 2 }
            ]
            delegate: Item {
                required property var modelData
                objectName: "miniAppMenuEntry"
                width: column.width
                height: 48
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 10
                    color: hover.hovered ? AppColors.hover : "transparent"
                }
                AppIcon {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    icon: modelData.icon
                    size: 18
                }
                Text {
                    x: 44
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 56
                    text: L10n.Strings.tr(modelData.label)
                    textFormat: Text.PlainText
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                }
                HoverHandler { id: hover }
                TapHandler {
                    // The press is the entry's alone, not also what lies under the panel.
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: {
                        root.visible = false
                        if (modelData.action === 0)
                            root.page.toggleFullScreen()
                        else if (modelData.action === 1)
                            root.page.reload()
                        else
                            root.page.closePage()
                    }
                }
            }
        }
    }
}
