import QtQuick

// The background of a modal popup that takes every press inside the popup for itself. A tap
// handler of the popup's content only watches the press, so without this the press went on
// to the screen under the popup and pressed what lies there too. It takes the press from
// nothing that already holds it, and gives it up to anything that asks.
Item {
    objectName: "popupPressGuard"
    anchors.fill: parent
    TapHandler {
        acceptedButtons: Qt.AllButtons
        gesturePolicy: TapHandler.WithinBounds
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
    }
}
