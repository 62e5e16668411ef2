import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// The picture of a person or chat as a circle or rounded square: the downloaded photo,
// else its mini thumbnail, else a coloured initial; with an optional online dot.
// The letter placeholder is the rounded rectangle itself, so it needs no mask or image;
// it turns transparent (and draws nothing) while the photo shows.
Rectangle {
    id: root
    property string name: ""
    property alias fileId: avatar.fileId
    property alias miniThumbnail: avatar.miniThumbnail
    property real size: 40
    property bool rounded: false
    property bool online: false
    readonly property alias avatarState: avatar
    readonly property bool pictureReady: picture.item !== null && picture.item.status === Image.Ready

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    radius: rounded ? size * 0.3 : size / 2
    antialiasing: true
    color: pictureReady ? "transparent" : avatar.placeholderColor

    PhotoAvatarState {
        id: avatar
        name: root.name
    }

    Text {
        objectName: "avatarInitial"
        anchors.centerIn: parent
        visible: !root.pictureReady
        textFormat: Text.PlainText
        text: avatar.initial
        color: "white"
        font.pixelSize: root.size * 0.42
        font.weight: 500
    }

    // The photo, clipped when decoded at the box's size in device pixels and shared between
    // avatars of one file and size; made only once there is something to show.
    Loader {
        id: picture
        anchors.fill: parent
        active: avatar.source.toString() !== ""
        sourceComponent: Image {
            objectName: "avatarPicture"
            source: SharedImages.avatarUrl(avatar.source, root.rounded, root.size, Screen.devicePixelRatio)
            fillMode: Image.Stretch
            smooth: true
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
