import QtQuick
import Vesk.Theme

// The bubble's fill, hairline and soft shadow.
Item {
    id: root
    property bool ownSide: false
    property real radius: 20

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: root.radius
        color: Qt.rgba(0, 0, 0, 0.06)
    }
    Rectangle {
        objectName: "bubbleFill"
        anchors.fill: parent
        radius: root.radius
        antialiasing: true
        color: root.ownSide
            ? Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, ThemeController.reduceTransparency ? 1 : 0.74)
            : ThemeController.reduceTransparency
                ? Qt.tint(AppColors.background, ThemeController.dark ? Qt.rgba(0x3A / 255, 0x3A / 255, 0x3C / 255, 0.78) : Qt.rgba(1, 1, 1, 0.72))
                : (ThemeController.dark ? Qt.rgba(0x3A / 255, 0x3A / 255, 0x3C / 255, 0.78) : Qt.rgba(1, 1, 1, 0.72))
        border.width: 0.5
        border.color: root.ownSide
            ? Qt.rgba(1, 1, 1, ThemeController.dark ? 0.28 : 0.40)
            : Qt.rgba(1, 1, 1, ThemeController.dark ? 0.22 : 0.65)
    }
}
