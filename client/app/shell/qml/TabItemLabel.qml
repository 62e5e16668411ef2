import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// One entry of the tab bar: icon over label, on a tinted pill when selected (a little wider
// when the entry has a badge).
Item {
    id: root
    property bool selected: false
    property string icon: ""
    property string label: ""
    property color activeColor: AppTheme.brand
    property color inactiveColor: AppColors.textSecondary
    property bool hasBadge: false

    readonly property color tint: selected ? activeColor : inactiveColor

    // The same size selected or not, so that labels do not shift.
    // From the label's own width, not the column's, which follows the entry's width.
    implicitWidth: Math.max(36, labelText.implicitWidth) + (hasBadge ? 28 : 20)
    implicitHeight: column.implicitHeight + 8

    FrostedPill {
        objectName: "selectedPill"
        anchors.fill: parent
        visible: root.selected
        tintColor: root.activeColor
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width)
        spacing: 2
        Item {
            width: 36
            height: 26
            anchors.horizontalCenter: parent.horizontalCenter
            TabIcon {
                anchors.centerIn: parent
                icon: root.icon
                solid: root.icon === "messages"
                size: 22
                color: root.tint
            }
        }
        Text {
            id: labelText
            objectName: "tabLabel"
            width: Math.min(implicitWidth, root.width - (root.hasBadge ? 28 : 20))
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            font: AppTextStyle.live.tinyFont(root.selected ? 600 : 500)
            color: root.tint
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
