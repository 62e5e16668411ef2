import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// The toast overlay of a window: put it over everything; clicks pass through it.
Item {
    id: root
    property real bottomInset: 0
    readonly property alias center: toastCenter
    anchors.fill: parent
    enabled: false
    z: 1000

    function showToast(key) { toastCenter.showToast(key) }

    ToastCenter {
        id: toastCenter
        window: root.Window.window
    }
    Item {
        id: lane
        x: 40
        width: root.width - 80
        height: root.height - 96 - root.bottomInset
        Repeater {
            model: toastCenter
            delegate: Toast {
                anchors.horizontalCenter: parent.horizontalCenter
                y: lane.height - height
            }
        }
    }
}
