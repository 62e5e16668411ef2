import QtQuick
import Vesk.Theme
import Vesk.Components

// A location or venue: its name and address over the map; a tap opens the place.
Rectangle {
    id: root
    objectName: "locationCard"
    required property var bubble
    // The bubble's BubbleLocationPart.
    readonly property var part: bubble.content

    BubblePalette {
        id: colors
    }

    width: 220
    height: header.height + map.height
    radius: 17
    color: "transparent"

    BubbleGlass {
        anchors.fill: parent
        radius: root.radius
    }

    Column {
        id: header
        x: 12
        width: parent.width - 24
        topPadding: 10
        bottomPadding: 10
        Text {
            objectName: "locationTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: root.part.title
            color: colors.primaryText
            font.pixelSize: AppTextStyle.live.pixelSize(15)
            font.weight: 500
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "locationAddress"
            visible: root.part.address !== ""
            width: parent.width
            topPadding: 3
            textFormat: Text.PlainText
            text: root.part.address
            color: colors.secondaryText
            font.pixelSize: AppTextStyle.live.pixelSize(12)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    MapThumbnail {
        id: map
        y: header.height
        latitude: root.part.latitude
        longitude: root.part.longitude
        bottomRadius: root.radius
    }
    TapHandler {
        onTapped: root.bubble.openLocation()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
