import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A settings row: optional icon, label, right-aligned detail and an optional chevron;
// the whole row is one tap target.
Item {
    id: root
    property string label: ""
    property string detail: ""
    property string icon: ""
    property bool showChevron: false
    property real inset: 14
    property bool tappable: true
    signal tapped()

    width: parent ? parent.width : 320
    height: 52
    implicitHeight: height

    Hoverable {
        anchors.fill: parent
        enabled: root.tappable
        onTapped: root.tapped()
    }
    Row {
        id: leading
        x: root.inset
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        AppIcon {
            visible: root.icon.length > 0
            icon: root.icon
            size: 20
            color: AppColors.textPrimary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: labelText
            objectName: "rowLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.Strings.tr(root.label)
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
    }
    Text {
        objectName: "rowDetail"
        anchors.verticalCenter: parent.verticalCenter
        x: leading.x + leading.width + 12
        width: Math.max(0, chevron.x - x - (root.showChevron ? 8 : 0))
        text: L10n.Strings.tr(root.detail)
        font: AppTextStyle.live.footnoteFont()
        color: AppColors.textTertiary
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    AppIcon {
        id: chevron
        objectName: "rowChevron"
        visible: root.showChevron
        icon: "forward"
        size: 17
        width: root.showChevron ? 17 : 0
        color: AppColors.textTertiary
        anchors.verticalCenter: parent.verticalCenter
        x: root.width - 14 - width
    }
}
