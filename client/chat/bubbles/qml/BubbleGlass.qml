import QtQuick
import Vesk.Theme

// The bubble's fill, hairline and soft shadow. The shadow is one pre-blurred nine-patch
// image (black, blur 10, 2 down) shared by every bubble, at 12 %.
Item {
    id: root
    property bool ownSide: false
    property real radius: 20

    BorderImage {
        objectName: "bubbleShadow"
        // The image's blur reaches 19 px past the shape on each side.
        x: -19
        y: -19 + 2
        width: parent.width + 38
        height: parent.height + 38
        border.left: 35
        border.right: 35
        border.top: 35
        border.bottom: 35
        source: "bubble_shadow.png"
        opacity: 0.12
        smooth: true
        cache: true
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
