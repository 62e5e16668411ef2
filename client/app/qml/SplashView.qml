import QtQuick
import Vesk.App
import Vesk.Components

// The splash: logo and a small progress ring. Its first frame releases the launch screen.
Rectangle {
    id: splash
    objectName: "splashView"
    color: "#E8E8ED"

    Column {
        anchors.centerIn: parent
        spacing: 16

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 18
            color: "#007AFF"

            Text {
                anchors.centerIn: parent
                text: "V"
                color: "white"
                font.pixelSize: 40
                font.bold: true
            }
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
