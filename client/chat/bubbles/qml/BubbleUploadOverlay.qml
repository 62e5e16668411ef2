import QtQuick
import Vesk.Theme

// Over a picture being sent: the upload ring; a tap anywhere cancels.
Rectangle {
    id: root
    objectName: "uploadOverlay"
    // 0..1, or -1 while unknown.
    property real progress: -1
    signal cancel()

    color: Qt.rgba(0, 0, 0, 0.35)
    Rectangle {
        anchors.centerIn: parent
        width: 52
        height: 52
        radius: 26
        color: Qt.rgba(0, 0, 0, 0.45)
        UploadRing {
            anchors.centerIn: parent
            width: 40
            height: 40
            progress: root.progress
        }
        Text {
            anchors.centerIn: parent
            text: "✕"
            color: "white"
            font.pixelSize: AppTextStyle.live.pixelSize(14)
        }
    }
    TapHandler {
        onTapped: root.cancel()
    }
}
