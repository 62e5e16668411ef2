import QtQuick
import Vesk.Components

// A round call button: a filled circle with a white glyph and its label below.
Item {
    id: root
    property string icon: "phone"
    property real iconRotation: 0
    property string label: ""
    property color fill: "#FF3B30"
    property real diameter: 66
    signal tapped()

    implicitWidth: Math.max(diameter, caption.implicitWidth)
    implicitHeight: diameter + 10 + caption.implicitHeight

    Rectangle {
        id: circle
        objectName: "callButtonCircle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.diameter
        height: root.diameter
        radius: width / 2
        color: area.pressed ? Qt.darker(root.fill, 1.15) : root.fill
        AppIcon {
            anchors.centerIn: parent
            icon: root.icon
            size: root.diameter * 0.42
            color: "white"
            rotation: root.iconRotation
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
