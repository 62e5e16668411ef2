import QtQuick
import Vesk.Theme
import Vesk.Components

// A header dropdown over the whole screen: a dimming barrier that closes it on a tap and a
// frosted 220 px card below the header at the right.
Item {
    id: root
    property real topInset: 0
    default property alias content: card.content
    // A tap on the barrier, at its place in the scene.
    signal closeRequested(point scenePosition)

    anchors.fill: parent

    Rectangle {
        objectName: "dropdownBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.12)
        // A mouse area, not a tap handler: it takes the press, so nothing below sees it.
        MouseArea {
            anchors.fill: parent
            onClicked: mouse => root.closeRequested(mapToItem(null, mouse.x, mouse.y))
        }
    }
    FrostedSurface {
        id: card
        blur: GlassBlur.Thick
        // The light glass alone lets the rows below show through the entries.
        fillColor: AppColors.dark ? null : FrostedStyle.opacity(AppColors.background, 0.94)
        radius: 22
        showBorder: true
        showShadow: true
        width: 220
        // The content's own height: the surface's layers fill it and cannot size it.
        height: implicitHeight
        x: root.width - width - 10
        y: root.topInset + 48
    }
}
