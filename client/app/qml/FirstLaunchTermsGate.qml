import QtQuick
import Vesk.App
import Vesk.Auth

// Shows its content at once and, after the first frame, the terms sheet over it until
// the terms are accepted. The sheet is made when it first shows: a start with the terms
// accepted never builds it.
Item {
    id: gate
    required property FirstLaunchTermsGateViewModel model
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    Loader {
        id: sheetLoader
        anchors.fill: parent
        active: false
        sourceComponent: Item {
            // Only accepting closes it; accepting stores the acceptance.
            TermsSheet {
                dismissible: false
                draggable: false
                acceptHandler: () => gate.model.accept()
                visible: gate.model.sheetShowing
            }
        }
    }
    function makeSheetWhenShown() {
        if (gate.model.sheetShowing)
            sheetLoader.active = true
    }
    Connections {
        target: gate.model
        function onSheetShowingChanged() { gate.makeSheetWhenShown() }
    }
    Component.onCompleted: makeSheetWhenShown()

    // Once it is in the window.
    readonly property QtObject hostWindow: Window.window
    onHostWindowChanged: gate.model.checkAfterFirstFrame(hostWindow)
}
