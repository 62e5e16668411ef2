import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A picker as a centred sheet: 24 from every window edge, at most 420 wide and 78 % of
// the window high. Its page reaches the sheet through its "sheetState" property.
Popup {
    id: root
    required property AdaptiveSheetState state

    objectName: "adaptiveSheet"
    modal: true
    dim: true
    focus: true
    closePolicy: state.barrierDismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    readonly property real windowWidth: parent ? parent.width : 480
    readonly property real windowHeight: parent ? parent.height : 640
    width: Math.min(420, windowWidth - 48)
    height: Math.min(Math.max(page.implicitHeight, 120), windowHeight * 0.78, windowHeight - 48)
    onClosed: root.state.dismiss()

    contentItem: FrostedSurface {
        // Players under the open sheet pause.
        WindowScene.covers: root.opened
        blur: GlassBlur.Thick
        radius: 28
        showBorder: true
        showShadow: true
        fillColor: "transparent"
        Loader {
            id: page
            anchors.fill: parent
            sourceComponent: root.state.content
            onLoaded: {
                if (item.hasOwnProperty("sheetState"))
                    item.sheetState = root.state
            }
            Connections {
                target: root.state
                function onFinished() { root.close() }
            }
        }
    }
}
