import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A choice row: title, optional subtitle, and a check mark when selected; the whole row
// is one tap target, also when selected.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    property bool selected: false
    property bool enabled: true
    signal tapped()

    width: parent ? parent.width : 320
    height: subtitle.length > 0 ? 58 : 52
    activeFocusOnTab: true
    Keys.onSpacePressed: if (root.enabled) root.tapped()
    Keys.onReturnPressed: if (root.enabled) root.tapped()

    Hoverable {
        anchors.fill: parent
        enabled: root.enabled
        onTapped: root.tapped()
    }
    Column {
        x: 16
        width: parent.width - 16 - 44
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "rowTitle"
            width: parent.width
            text: root.title
            font: AppTextStyle.live.bodyFont()
            color: root.enabled ? AppColors.textPrimary : AppColors.textTertiary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            visible: root.subtitle.length > 0
            width: parent.width
            text: root.subtitle
            font: AppTextStyle.live.captionFont()
            color: AppColors.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    AppIcon {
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
