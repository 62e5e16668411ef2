import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A circular 36 button of the composer showing one glyph, or an icon of the app's set when
// one is named; filled in the brand colour.
AbstractButton {
    id: root
    property string glyph: ""
    property string iconName: ""
    property bool filled: false
    signal secondaryClicked()

    width: 36
    height: 36
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: height / 2
        color: root.filled ? AppTheme.brand
                           : root.checked ? AppColors.selection
                           : root.hovered ? AppColors.hover : "transparent"
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            visible: root.iconName.length > 0
            icon: root.iconName || "info"
            size: 20
            color: root.filled ? "white" : AppColors.textSecondary
        }
        Text {
            anchors.fill: parent
            visible: root.iconName.length === 0
            textFormat: Text.PlainText
            text: root.glyph
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: root.glyph.length > 2 ? 13 : 18
            font.weight: Font.DemiBold
            color: root.filled ? "white" : AppColors.textSecondary
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: root.secondaryClicked()
    }
    onPressAndHold: root.secondaryClicked()
}
