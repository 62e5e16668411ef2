import QtQuick
import Vesk.App
import Vesk.Components
import Vesk.Theme

// The splash: logo and a small progress ring. Its first frame releases the launch screen.
Rectangle {
    id: splash
    objectName: "splashView"
    color: AppColors.groupedBackground

    Column {
        anchors.centerIn: parent
        spacing: 16

        VeskLogo {
            objectName: "splashLogo"
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 22
            height: 22
        }
    }

    // Once it is in the window.
    readonly property QtObject hostWindow: Window.window
    onHostWindowChanged: LaunchScreen.releaseAfterFrame(hostWindow)
}
