import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// A hairline from the indent to the right edge: one device pixel, never less, so that it
// shows at any position.
Item {
    property real indent: 14
    width: parent ? parent.width : 0
    height: Math.max(0.5, 1 / Screen.devicePixelRatio)
    Rectangle {
        x: parent.indent
        width: parent.width - parent.indent
        height: parent.height
        color: AppColors.separator
    }
}
