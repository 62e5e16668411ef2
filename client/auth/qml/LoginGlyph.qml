import QtQuick
import Vesk.Auth
import Vesk.Theme
import Vesk.Components

// One outline glyph of the login screen on a 24-unit grid: "back", "qr", "restore",
// "proxy", "globe", "warning", "lock", "person", "eye", "eyeOff".
Item {
    id: root
    property string icon: "globe"
    property real size: 24
    property color color: AppColors.textPrimary
    property bool solid: false

    implicitWidth: size
    implicitHeight: size

    // Drawn by the SVG renderer, so the first screen loads no shape module.
    PathGlyph {
        anchors.fill: parent
        color: root.color
        strokeWidth: 1.8
        filled: root.solid
        path: ({
            "back": "M 15 4 L 7 12 L 15 20",
            "qr": "M 3 3 L 10 3 L 10 10 L 3 10 Z M 14 3 L 21 3 L 21 10 L 14 10 Z M 3 14 L 10 14 L 10 21 L 3 21 Z M 14 14 L 17 14 L 17 17 L 14 17 Z M 20 14 L 21 14 M 14 20 L 14 21 M 18 20 L 21 20 L 21 18 M 6 6 L 7 6 M 17 6 L 18 6 M 6 17 L 7 17",
            "restore": "M 4 12 A 8 8 0 1 0 6.3 6.3 M 4 3 L 4 8 L 9 8 M 12 8 L 12 12 L 15 14",
            "proxy": "M 12 3 L 19 6 L 19 12 C 19 16 16 19.5 12 21 C 8 19.5 5 16 5 12 L 5 6 Z M 9 12 L 11 14 L 15 10",
            "globe": "M 12 3 A 9 9 0 1 1 11.99 3 Z M 3 12 L 21 12 M 12 3 C 8.5 6.5 8.5 17.5 12 21 M 12 3 C 15.5 6.5 15.5 17.5 12 21",
            "warning": "M 12 3 L 22 20 L 2 20 Z M 12 9 L 12 14 M 12 17 L 12 17.5",
            "lock": "M 5 11 L 19 11 L 19 21 L 5 21 Z M 8 11 L 8 7 A 4 4 0 0 1 16 7 L 16 11",
            "person": "M 12 4 A 4 4 0 1 1 11.99 4 Z M 4 21 C 4 16 8 14 12 14 C 16 14 20 16 20 21 Z",
            "eye": "M 2 12 C 5 6 19 6 22 12 C 19 18 5 18 2 12 Z M 12 9 A 3 3 0 1 1 11.99 9 Z",
            "eyeOff": "M 2 12 C 5 6 19 6 22 12 C 19 18 5 18 2 12 Z M 4 4 L 20 20"
        })[root.icon] || ""
    }
}
