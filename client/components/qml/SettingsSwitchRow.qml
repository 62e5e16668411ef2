import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A settings row with a switch; a tap anywhere asks for the other value through
// toggled(). The row holds no state: its owner sets value.
Item {
    id: root
    property string label: ""
    property bool value: false
    property Item leading: null
    property real inset: 14
    signal toggled(bool newValue)

    width: parent ? parent.width : 320
    height: 52
    implicitHeight: height
    activeFocusOnTab: true
    Keys.onSpacePressed: root.toggled(!root.value)
    Keys.onReturnPressed: root.toggled(!root.value)
    Keys.onEnterPressed: root.toggled(!root.value)

    Hoverable {
        anchors.fill: parent
        onTapped: root.toggled(!root.value)
    }
    Row {
        x: root.inset
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Item {
            visible: root.leading !== null
            width: root.leading ? root.leading.implicitWidth : 0
            height: root.leading ? root.leading.implicitHeight : 0
            data: root.leading ? [root.leading] : []
        }
        Text {
            objectName: "rowLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.Strings.tr(root.label)
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
    }
    // The switch, centred in the row at the card's inner edge.
    Rectangle {
        id: toggle
        objectName: "rowSwitch"
        readonly property bool checked: root.value
        anchors.verticalCenter: parent.verticalCenter
        x: root.width - 14 - width
        width: 51
        height: 31
        radius: 15.5
        color: root.value ? AppTheme.brand : AppColors.fill
        border.width: root.value ? 0 : 0.5
        border.color: AppColors.separator
        Rectangle {
            width: 27
            height: 27
            radius: 13.5
            y: 2
            x: root.value ? parent.width - width - 2 : 2
            color: "white"
            Behavior on x {
                NumberAnimation { duration: 150 }
            }
        }
    }
    FocusRing {}
}
