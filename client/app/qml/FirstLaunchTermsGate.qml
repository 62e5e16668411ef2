import QtQuick
import Vesk.App

// Shows its content at once and, after the first frame, the terms sheet over it until
// the terms are accepted.
Item {
    id: gate
    required property FirstLaunchTermsGateViewModel model
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    // Only accepting closes it; accepting stores the acceptance.
    TermsSheet {
        dismissible: false
        draggable: false
        acceptHandler: () => gate.model.accept()
        visible: gate.model.sheetShowing
    }

    // Once it is in the window.
    readonly property QtObject hostWindow: Window.window
    onHostWindowChanged: gate.model.checkAfterFirstFrame(hostWindow)
}
