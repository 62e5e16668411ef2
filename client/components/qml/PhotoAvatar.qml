import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// The picture of a person or chat as a circle or rounded square: the downloaded photo,
// else its mini thumbnail, else a coloured initial; with an optional online dot.
Item {
    id: root
    property string name: ""
    property alias fileId: avatar.fileId
    property alias miniThumbnail: avatar.miniThumbnail
    property real size: 40
    property bool rounded: false
    property bool online: false
    readonly property alias avatarState: avatar

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    PhotoAvatarState {
        id: avatar
        name: root.name
    }

    Item {
        id: shape
        anchors.fill: parent
        readonly property real cornerRadius: root.rounded ? root.size * 0.3 : root.size / 2

        // The placeholder is a rounded rectangle itself, so it needs no mask.
        Rectangle {
            objectName: "avatarPlaceholder"
            anchors.fill: parent
            radius: shape.cornerRadius
            antialiasing: true
            color: avatar.placeholderColor
            visible: !picture.ready
            Text {
                objectName: "avatarInitial"
                anchors.centerIn: parent
                text: avatar.initial
                color: "white"
                font.pixelSize: root.size * 0.42
                font.weight: 500
            }
        }
        ClippedImage {
            id: picture
            objectName: "avatarPicture"
            anchors.fill: parent
            cornerRadius: shape.cornerRadius
            source: avatar.source
            sourceSize: Qt.size(Math.ceil(root.size * Screen.devicePixelRatio), Math.ceil(root.size * Screen.devicePixelRatio))
            cover: true
        }
    }

    Rectangle {
        objectName: "onlineDot"
        visible: root.online
        width: root.size * 0.26
        height: width
        radius: width / 2
        x: root.width - width
        y: root.height - height
        color: AppTheme.onlineDot
        border.color: "white"
        border.width: root.size * 0.05
    }
}
