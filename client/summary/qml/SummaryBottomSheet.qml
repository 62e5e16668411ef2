import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A modal sheet from the bottom of the window with rounded top corners and a grab handle;
// at most 85 % of the window high. Its content gives its height as sheetHeight.
Popup {
    id: root
    default property alias content: body.data
    readonly property real windowHeight: parent ? parent.height : 640
    property real sheetHeight: 200

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width : 480, 640)
    x: parent ? (parent.width - width) / 2 : 0
    height: Math.min(sheetHeight + 22, windowHeight * 0.85)
    y: windowHeight - height
    background: Item {
        PopupPressGuard {}
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -16
            radius: 16
            color: AppColors.dark ? "#1C1C1E" : "#F9F9FB"
        }
        Rectangle {
            objectName: "grabHandle"
            width: 36
            height: 5
            radius: 2.5
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            color: AppColors.separator
        }
    }
    contentItem: Item {
        clip: true
        Item {
            id: body
            y: 22
            width: parent.width
            height: parent.height - 22
        }
    }
}
