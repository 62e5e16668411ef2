import QtQuick
import Vesk.App
import QtQuick.Controls

// The root view: the first-launch terms gate over the content view.
Item {
    id: root
    required property VeskAppState state

    // The launch screen shows the bare window until the splash has drawn.
    opacity: LaunchScreen.held ? 0 : 1

    FirstLaunchTermsGate {
        anchors.fill: parent
        model: root.state.termsGate

        ContentView {
            anchors.fill: parent
            appState: root.state
        }
    }
}
