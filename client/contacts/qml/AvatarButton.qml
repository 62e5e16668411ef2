import QtQuick
import Vesk.Theme
import Vesk.Components

// The round 64 px photo button of the creation pages: a camera on a tinted circle, or the
// chosen image cut to a circle.
DesktopClickable {
    id: root
    // The chosen image's address; empty for none.
    property url source: ""
    width: 64
    height: 64
    radius: 32

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: FrostedStyle.opacity(AppTheme.brand, 0.12)
        visible: root.source.toString() === ""
        AppIcon {
            anchors.centerIn: parent
            icon: "camera"
            size: 26
            color: AppTheme.brand
        }
    }
    Image {
        objectName: "avatarButtonImage"
        anchors.fill: parent
        visible: root.source.toString() !== ""
        source: visible ? SharedImages.avatarUrl(root.source, false, 64, Screen.devicePixelRatio) : ""
        cache: false
    }
}
