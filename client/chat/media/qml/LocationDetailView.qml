import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Media

// A received location: the map with a pin on the spot, and a panel naming the place.
Rectangle {
    id: root
    objectName: "locationDetailView"
    property real latitude: 0
    property real longitude: 0
    property string venueTitle: ""
    property string venueAddress: ""
    property var chatId: 0
    property StackView navigator: null
    readonly property alias model: vm

    readonly property string pinPath: "M 12 2 C 8.1 2 5 5.1 5 9 C 5 14.2 12 22 12 22 C 12 22 19 14.2 19 9 C 19 5.1 15.9 2 12 2 Z M 12 6.5 C 13.4 6.5 14.5 7.6 14.5 9 C 14.5 10.4 13.4 11.5 12 11.5 C 10.6 11.5 9.5 10.4 9.5 9 C 9.5 7.6 10.6 6.5 12 6.5 Z"

    color: AppColors.background

    LocationDetailModel {
        id: vm
    }
    Component.onCompleted: vm.start(root.latitude, root.longitude, root.venueTitle, root.venueAddress, root.chatId)
    Component.onDestruction: vm.close()

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "composerLocation"
        navigator: root.navigator
    }

    Item {
        id: mapArea
        anchors.top: header.bottom
        anchors.bottom: panel.top
        width: root.width
        clip: true

        SlippyMap {
            id: tileMap
            objectName: "locationDetailMap"
            anchors.fill: parent
            visible: vm.hasTiles
            map: vm.map
            wheelZooms: false

            Item {
                objectName: "locationDetailMarker"
                width: 42
                height: 42
                x: vm.marker.x - width / 2
                y: vm.marker.y - height
                PathGlyph {
                    anchors.centerIn: parent
                    width: 38
                    height: 38
                    filled: true
                    color: AppTheme.brand
                    path: root.pinPath
                }
            }
        }

        // Without a tile server: TDLib's picture of the spot, the pin at its centre.
        Rectangle {
            anchors.fill: parent
            visible: !vm.hasTiles
            color: "#E0E0E0"
            TDImage {
                objectName: "locationDetailThumbnail"
                anchors.fill: parent
                fileId: vm.thumbnailFileId
                cover: true
                visible: vm.thumbnailFileId > 0
            }
            PathGlyph {
                width: 38
                height: 38
                x: (parent.width - width) / 2
                y: parent.height / 2 - height - 2
                filled: true
                color: AppTheme.brand
                path: root.pinPath
            }
        }
    }

    Rectangle {
        id: panel
        anchors.bottom: parent.bottom
        width: root.width
        height: texts.implicitHeight + 28
        color: AppColors.bottomBar

        PathGlyph {
            id: panelPin
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            filled: true
            color: AppTheme.brand
            path: root.pinPath
        }
        Column {
            id: texts
            anchors.left: panelPin.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "locationDetailTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: vm.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: AppColors.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "locationDetailSubtitle"
                width: parent.width
                textFormat: Text.PlainText
                text: vm.subtitle
                font.pixelSize: 13
                color: AppColors.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
