import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Bubbles

// The map under a location card, with a pin at the place; a flat fill until the picture is made.
Item {
    id: root
    objectName: "mapThumbnail"
    property real latitude: 0
    property real longitude: 0
    property real bottomRadius: 17
    readonly property alias model: map

    width: 220
    height: 120

    MapThumbnailModel {
        id: map
        latitude: root.latitude
        longitude: root.longitude
        bottomRadius: root.bottomRadius
        shown: root.visible && root.width > 0
    }
    // Placeholder: the card's lower corners, a flat fill.
    Item {
        anchors.fill: parent
        visible: !picture.visible
        clip: true
        Rectangle {
            objectName: "mapPlaceholder"
            y: -root.bottomRadius
            width: parent.width
            height: parent.height + root.bottomRadius
            radius: root.bottomRadius
            color: ThemeController.dark ? "#2F3033" : "#E3E6EA"
        }
    }
    Image {
        id: picture
        objectName: "mapPicture"
        anchors.fill: parent
        visible: status === Image.Ready
        source: map.picture
        fillMode: Image.Stretch
        smooth: true
    }
    AppIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2 - size + 3
        icon: "pin"
        size: 32
        color: AppTheme.brand
    }
}
