import QtQuick
import Vesk.Settings

// Wraps the app's content: the PIN pad covers it while the app lock is locked. The content
// stays alive underneath; each lock shows a fresh pad.
Item {
    id: root
    default property alias content: holder.data
    readonly property bool padShown: gate.padShown

    AppLockGateState {
        id: gate
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    Loader {
        objectName: "appLockPadLoader"
        anchors.fill: parent
        z: 100
        active: gate.padShown
        sourceComponent: AppLockPinPad {}
        onLoaded: item.forceActiveFocus()
    }
}
