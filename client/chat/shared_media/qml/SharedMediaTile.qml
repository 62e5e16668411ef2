import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Media

// One square of the Photos & Videos grid: the picture, for a video a veil, a play button and
// its duration, and the menu button at the top right.
Item {
    id: tile
    required property int index
    required property real imageFileId
    required property string imageMini
    required property bool hasVideo
    required property string durationText
    signal activated(int row)
    signal menuRequested(int row, Item anchor)

    objectName: "sharedMediaTile" + index

    TDImage {
        anchors.fill: parent
        anchors.margins: 1
        fileId: tile.imageFileId
        miniThumbnail: tile.imageMini
        cover: true
        showProgress: false
        cacheWidth: Math.ceil(width)
        cacheHeight: Math.ceil(height)
    }
    // The veil, the play button and the duration of a video, made only for videos.
    Loader {
        anchors.fill: parent
        active: tile.hasVideo
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 40
                radius: 20
                color: Qt.rgba(0, 0, 0, 0.5)
                MusicGlyph {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 2
                    glyph: "play"
                    size: 18
                    color: "white"
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                visible: tile.durationText.length > 0
                width: pill.implicitWidth + 10
                height: 18
                radius: 9
                color: Qt.rgba(0, 0, 0, 0.55)
                Text {
                    id: pill
                    anchors.centerIn: parent
                    text: tile.durationText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 11
                }
            }
        }
    }
    TapHandler {
        onTapped: tile.activated(tile.index)
    }
    Rectangle {
        id: more
        objectName: "sharedMediaTileMore"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 5
        width: 30
        height: 30
        radius: 15
        color: Qt.rgba(0, 0, 0, 0.45)
        // Three dots: plain rectangles, cheaper than a shape on every tile.
        Row {
            anchors.centerIn: parent
            spacing: 3
            Repeater {
                model: 3
                Rectangle { width: 3.5; height: 3.5; radius: 1.75; color: "white" }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.menuRequested(tile.index, more)
        }
    }
}
