import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A 38 × 38 icon button of the music player, with its tooltip.
AbstractButton {
    id: root
    property string tip: ""
    property string glyph: "play"
    property color glyphColor: AppColors.textPrimary
    property real glyphSize: 20
    // A spinner in place of the glyph.
    property bool busy: false
    property bool dimmed: false

    implicitWidth: 38
    implicitHeight: 38
    padding: 0
    hoverEnabled: true
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
    Accessible.name: tip

    background: Rectangle {
        radius: width / 2
        color: root.pressed ? AppColors.pressed : root.hovered ? AppColors.hover : "transparent"
    }
    contentItem: Item {
        MusicGlyph {
            anchors.centerIn: parent
            visible: !root.busy
            glyph: root.glyph
            size: root.glyphSize
            color: root.glyphColor
            opacity: root.dimmed ? 0.42 : 1
        }
        Spinner {
            anchors.centerIn: parent
            visible: root.busy
            width: 18
            height: 18
        }
    }
}
