import QtQuick
import QtQuick.Controls
import Vesk.Summary

// The summary settings as a full page over the whole window, for the sheets that lead to
// them; closed by the page's back control.
Popup {
    id: root
    objectName: "summarySettingsPopup"
    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? parent.width : 480
    height: parent ? parent.height : 640
    onClosed: loader.active = false
    onAboutToShow: loader.active = true
    contentItem: Loader {
        id: loader
        active: false
        sourceComponent: SummarySettingsView {
            shell: closer
        }
    }
    // What the page calls to close itself.
    Item {
        id: closer
        function close() { root.close() }
    }
}
