import QtQuick
import Vesk.Theme
import Vesk.Components

// Tiles left to right, each (width - (columns - 1) x 8) / columns wide, 8 apart, with
// the run spacing between rows.
Grid {
    id: root
    property real runSpacing: 14
    readonly property real tileWidth: FrostedStyle.tileWidth(width, columns)
    columns: 4
    columnSpacing: 8
    rowSpacing: runSpacing
    onTileWidthChanged: layoutTiles()
    onChildrenChanged: layoutTiles()
    Component.onCompleted: layoutTiles()
    function layoutTiles() {
        for (let i = 0; i < children.length; ++i)
            children[i].width = tileWidth
    }
}
