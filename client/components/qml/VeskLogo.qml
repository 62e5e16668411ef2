import QtQuick
import Vesk.Theme
import Vesk.Components

// The product logo: 72 x 72, corners of 26, with a soft shadow.
Item {
    implicitWidth: 72
    implicitHeight: 72
    width: 72
    height: 72
    SoftShadow {
        anchors.fill: parent
        radius: 26
        color: AppColors.shadow
        offsetY: 8
        blur: 24
    }
    // Drawn by the SVG renderer at its size in device pixels, not through the image-format
    // plugins, in a texture of its own.
    ResourceSvgImage {
        anchors.fill: parent
        source: Qt.resolvedUrl("assets/app_icon.svg")
    }
}
