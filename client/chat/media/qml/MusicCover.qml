import QtQuick
import Vesk.Theme
import Vesk.Components

// A track's cover: its cover file, or the accent placeholder with the music glyph.
Item {
    id: root
    property real coverFileId: 0
    property real size: 46
    // The placeholder's glyph; off where another glyph lies over the cover.
    property bool placeholderGlyph: true
    property real corner: size <= 46 ? 8 : 12

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        visible: root.coverFileId === 0
        radius: root.corner
        color: Qt.rgba(0x22 / 255, 0xC7 / 255, 0xA9 / 255, 0.14)
        MusicGlyph {
            anchors.centerIn: parent
            visible: root.placeholderGlyph
            glyph: "music"
            size: 0.46 * root.size
            color: "#22C7A9"
        }
    }
    TDImage {
        anchors.fill: parent
        visible: root.coverFileId !== 0
        fileId: root.coverFileId
        borderRadius: root.corner
        cover: true
        showProgress: false
        cacheWidth: root.size
        cacheHeight: root.size
    }
}
