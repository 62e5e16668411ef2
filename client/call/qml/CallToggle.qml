import QtQuick
import Vesk.Components

// A round call switch: white with a dark glyph when on, translucent when off.
Item {
    id: root
    property string icon: "mic"
    property string label: ""
    property bool on: false
    signal tapped()

    implicitWidth: Math.max(60, caption.implicitWidth)
    implicitHeight: 60 + 10 + caption.implicitHeight

    Rectangle {
        id: circle
        objectName: "callToggleCircle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 60
        height: 60
        radius: 30
        color: root.on ? "white" : Qt.rgba(1, 1, 1, area.pressed ? 0.3 : 0.18)
        AppIcon {
            anchors.centerIn: parent
            icon: root.icon
            size: 24
            color: root.on ? "black" : "white"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.tapped()
        }
    }
    Text {
        id: caption
        anchors.top: circle.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        color: "white"
        font.pixelSize: 13
        textFormat: Text.PlainText
    }
}
