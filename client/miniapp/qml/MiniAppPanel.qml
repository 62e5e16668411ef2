import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Miniapp
import Vesk.Components

// The centred panel over the whole window that hosts a mini app's page; a tap on the barrier
// dismisses it.
Popup {
    id: root
    required property MiniAppPageViewModel page
    readonly property size panelSize: page.panelSize(parent ? parent.width : 0,
                                                                      parent ? parent.height : 0,
                                                                      page.windowFullScreen)

    objectName: "miniAppPanel"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    width: panelSize.width
    height: panelSize.height
    onClosed: root.page.dismiss()

    Overlay.modal: Rectangle {
        objectName: "miniAppBarrier"
        color: "#99000000"
        Accessible.name: qsTr("Dismiss")
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }

    contentItem: MiniAppPage {
        page: root.page
        windowHeight: root.parent ? root.parent.height : 0
    }
}
