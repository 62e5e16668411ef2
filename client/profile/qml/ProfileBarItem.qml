import QtQuick
import Vesk.Theme
import Vesk.Components

// An item of the panel's bottom bar: a glyph over a label.
Item {
    id: root
    property string glyph: ""
    property string label: ""
    signal activated()

    width: 58
    height: 50

    PathGlyph {
        id: icon
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: 22
        height: 22
        color: AppColors.textPrimary
        path: root.glyph
    }
    Text {
        anchors.top: icon.bottom
        anchors.topMargin: 4
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: root.label
        font.pixelSize: 13
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        color: AppColors.textPrimary
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
}
