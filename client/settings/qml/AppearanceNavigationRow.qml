import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A row that leads to another page or runs an action: an icon (or a preview given as
// content), the title, the value on the right cut with an ellipsis, and a chevron.
Item {
    id: root
    property string icon: ""
    property string title: ""
    property string value: ""
    property bool showChevron: true
    property color accent: AppTheme.brand
    property color titleColor: AppColors.textPrimary
    // A picture in place of the icon.
    default property alias preview: previewSlot.data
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
    Item {
        id: leading
        x: 16
        width: 22
        height: 22
        anchors.verticalCenter: parent.verticalCenter
        AppIcon {
            visible: root.icon.length > 0
            anchors.centerIn: parent
            icon: root.icon
            size: 20
            color: root.accent
        }
        Item {
            id: previewSlot
            anchors.fill: parent
        }
    }
    Text {
        id: titleText
        objectName: "rowTitle"
        x: leading.x + leading.width + 12
        width: Math.min(implicitWidth, (chevron.x - x) * 0.6)
        anchors.verticalCenter: parent.verticalCenter
        text: L10n.Strings.tr(root.title)
        font: AppTextStyle.live.bodyFont()
        color: root.titleColor
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    Text {
        objectName: "rowValue"
        x: titleText.x + titleText.width + 12
        width: Math.max(0, chevron.x - x - 8)
        anchors.verticalCenter: parent.verticalCenter
        text: L10n.Strings.tr(root.value)
        font: AppTextStyle.live.footnoteFont()
        color: AppColors.textTertiary
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    AppIcon {
        id: chevron
        visible: root.showChevron
        icon: "forward"
        size: 17
        width: root.showChevron ? 17 : 0
        color: AppColors.textTertiary
        x: root.width - 14 - width
        anchors.verticalCenter: parent.verticalCenter
    }
    FocusRing {}
}
