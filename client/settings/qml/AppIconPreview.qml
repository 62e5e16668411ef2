import QtQuick
import Vesk.Theme
import Vesk.Components

// The picture of one app icon: the logo on the icon's own ground.
Rectangle {
    id: root
    // An AppIconVariant value.
    property int variant: 0
    property real size: 40

    width: size
    height: size
    radius: size * 0.22
    clip: true
    border.width: variant === 1 ? 0.5 : 0
    border.color: AppColors.separator
    gradient: Gradient {
        GradientStop {
            position: 0
            color: [AppTheme.brand, "#FFFFFF", "#5AC8FA", "#C86DD7", "#34C759"][root.variant] || "#007AFF"
        }
        GradientStop {
            position: 1
            color: [AppTheme.brand, "#F2F2F7", "#0A4FD6", "#5B2A9E", "#0B6E2A"][root.variant] || "#007AFF"
        }
    }
    AppIcon {
        anchors.centerIn: parent
        visible: root.variant !== 4
        icon: "chat"
        size: root.size * 0.58
        color: root.variant === 1 ? AppTheme.brand : "#FFFFFF"
    }
    // The pixel icon: the logo's square in coarse blocks.
    Grid {
        anchors.centerIn: parent
        visible: root.variant === 4
        columns: 4
        Repeater {
            model: [0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0]
            delegate: Rectangle {
                required property int modelData
                width: root.size * 0.14
                height: width
                color: modelData ? "#FFFFFF" : "transparent"
            }
        }
    }
}
