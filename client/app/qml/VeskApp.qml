import QtQuick
import Vesk.App
import Vesk.Components
import Vesk.Settings
import QtQuick.Templates as T

// The root view: the app lock's gate around the first-launch terms gate over the content
// view, at the interface scale.
Item {
    id: root
    required property VeskAppState state

    // The launch screen shows the bare window until the splash has drawn.
    opacity: LaunchScreen.held ? 0 : 1

    clip: true

    // The interface scale enlarges everything; text sizes divide it out again (the theme's
    // text scale), so text ends at the font scale.
    Item {
        id: scaled
        objectName: "scaledAppView"
        readonly property real interfaceScale: root.state.theme.interfaceScale
        width: root.width / interfaceScale
        height: root.height / interfaceScale
        scale: interfaceScale
        transformOrigin: Item.TopLeft

        AppLockGate {
            anchors.fill: parent

            FirstLaunchTermsGate {
                anchors.fill: parent
                model: root.state.termsGate

                ContentView {
                    anchors.fill: parent
                    appState: root.state
                }
            }
        }
    }

    // Toasts lie over every page, sheet and dialog of the window, at the interface scale.
    Item {
        // Read again once the root view is in its window, where the overlay exists.
        parent: root.Window.window ? root.T.Overlay.overlay : null
        z: 1000
        enabled: false
        width: parent ? parent.width / scaled.interfaceScale : 0
        height: parent ? parent.height / scaled.interfaceScale : 0
        scale: scaled.interfaceScale
        transformOrigin: Item.TopLeft

        ToastHost {
            objectName: "toastHost"
        }
    }
}
