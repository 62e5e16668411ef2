import QtQuick
import Vesk.Theme
import Vesk.Components

// Rows in a column on a frosted card; the rows touch the card's edges.
FrostedCard {
    id: root
    default property alias rows: column.data
    property real margin: 0
    implicitHeight: column.implicitHeight
    Column {
        id: column
        width: parent.width
    }
}
