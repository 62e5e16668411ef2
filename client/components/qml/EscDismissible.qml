import QtQuick
import Vesk.Components

// Turns a press of Escape (not its repeats) into dismissed(); other keys pass on.
FocusScope {
    id: root
    property bool autofocusOnShow: false
    default property alias content: holder.data
    signal dismissed()

    objectName: "EscDismissible"
    focus: autofocusOnShow
    Component.onCompleted: if (autofocusOnShow) forceActiveFocus()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            if (!event.isAutoRepeat)
                root.dismissed()
            event.accepted = true
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
