import QtQuick
import Vesk.Theme
import Vesk.Components

// A header dropdown over the whole screen: a dimming barrier that closes it on a tap and a
// frosted 220 px card below the header at the right.
Item {
    id: root
    property real topInset: 0
    default property alias content: card.data
    signal closeRequested()

    anchors.fill: parent

    Rectangle {
        objectName: "dropdownBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.12)
        TapHandler {
            onTapped: root.closeRequested()
        }
    }
    FrostedSurface {
        id: card
        blur: GlassBlur.Thick
        radius: 22
        showBorder: true
        showShadow: true
        width: 220
        height: childrenRect.height
        x: root.width - width - 10
        y: root.topInset + 48
    }
}
