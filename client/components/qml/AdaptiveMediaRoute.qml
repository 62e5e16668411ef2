import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A media page as a centred dialog sized for the window, fading and scaling in.
Popup {
    id: root
    required property AdaptiveSheetState state
    property real heightFraction: 0.85
    property real maxWidthLimit: 0
    property real maxWidthFraction: 0.82

    readonly property real windowWidth: parent ? parent.width : 1000
    readonly property real windowHeight: parent ? parent.height : 700
    readonly property var bounds: DesktopHelpers.mediaBounds(windowWidth, windowHeight, heightFraction, maxWidthLimit, maxWidthFraction)

    objectName: "adaptiveMediaRoute"
    modal: true
    dim: true
    focus: true
    closePolicy: state.barrierDismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.CloseOnEscape
    padding: 0
    anchors.centerIn: Overlay.overlay
    width: Math.max(bounds.minWidth, Math.min(bounds.maxWidth, page.implicitWidth > 0 ? page.implicitWidth : bounds.maxWidth))
    height: Math.max(bounds.minHeight, Math.min(bounds.maxHeight, page.implicitHeight > 0 ? page.implicitHeight : bounds.maxHeight))
    onClosed: root.state.dismiss()

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0x8C / 255)
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 1; to: 0.96; duration: 180; easing.type: Easing.OutCubic }
    }
    background: Item {
        PopupPressGuard {}
        SoftShadow {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.54)
            offsetY: 14
            blur: 28
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "black"
        }
    }
    contentItem: Item {
        clip: true
        // Players under the open page pause.
        WindowScene.covers: root.opened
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
