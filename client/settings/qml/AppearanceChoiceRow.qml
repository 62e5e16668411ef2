import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A choice row of the appearance and display pages: icon, label and a check mark when
// selected; the whole row reacts to a tap, also when selected.
Item {
    id: root
    property string icon: ""
    property string label: ""
    property bool selected: false
    signal tapped()

    width: parent ? parent.width : 320
    height: 52
    activeFocusOnTab: true
    Keys.onSpacePressed: root.tapped()
    Keys.onReturnPressed: root.tapped()

    Hoverable {
        anchors.fill: parent
        onTapped: root.tapped()
    }
    AppIcon {
        id: leading
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        size: 20
        color: AppTheme.brand
    }
    Text {
        objectName: "rowLabel"
        x: leading.x + leading.width + 14
        width: check.x - x - 8
        anchors.verticalCenter: parent.verticalCenter
        text: L10n.Strings.tr(root.label)
        font: AppTextStyle.live.bodyFont()
        color: AppColors.textPrimary
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    AppIcon {
        id: check
        objectName: "rowCheck"
        visible: root.selected
        icon: "check"
        size: 18
        color: AppTheme.brand
        x: parent.width - 16 - width
        anchors.verticalCenter: parent.verticalCenter
    }
    FocusRing {}
}
