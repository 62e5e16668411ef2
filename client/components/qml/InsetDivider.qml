import QtQuick
import Vesk.Theme
import Vesk.Components

// A 0.5 hairline from the indent to the right edge.
Item {
    property real indent: 14
    width: parent ? parent.width : 0
    height: 0.5
    Rectangle {
        x: parent.indent
        width: parent.width - parent.indent
        height: 0.5
        color: AppColors.separator
    }
}
