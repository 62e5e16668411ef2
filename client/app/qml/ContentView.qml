import QtQuick
import Vesk.App

// The screen for the sign-in step; the splash while sign-in starts.
Item {
    id: content
    objectName: "contentView"

    SplashView {
        anchors.fill: parent
    }
}
