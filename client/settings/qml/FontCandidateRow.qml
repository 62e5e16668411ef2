import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// One font of the add-font and code-font lists: its name and a sample in its own font (the
// base font while it is not loaded), the status at the right, a thin progress bar while it
// downloads and a check mark when chosen.
Item {
    id: root
    property string label: ""
    // Empty: drawn in the base font.
    property var families: []
    property string sample: ""
    property string status: ""
    property bool downloading: false
    property bool selected: false
    signal tapped()

    width: parent ? parent.width : 320
    // Taller with larger text, so that name and sample keep apart.
    height: Math.max(58, texts.implicitHeight + 14)
    activeFocusOnTab: true
    Keys.onSpacePressed: root.tapped()
    Keys.onReturnPressed: root.tapped()

    Hoverable {
        anchors.fill: parent
        onTapped: root.tapped()
    }
    Column {
        id: texts
        x: 16
        width: trailing.x - x - 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "fontTitle"
            width: parent.width
            text: root.label
            font: FontChainStyle.withFamilies(AppTextStyle.live.bodyFont(), root.families, 500)
            color: AppColors.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            text: root.sample
            font: FontChainStyle.withFamilies(AppTextStyle.live.footnoteFont(), root.families)
            color: AppColors.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    Row {
        id: trailing
        x: root.width - 16 - width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Text {
            objectName: "fontStatus"
            anchors.verticalCenter: parent.verticalCenter
            text: root.status
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textTertiary
            textFormat: Text.PlainText
        }
        ProgressBar {
            objectName: "fontProgress"
            visible: root.downloading
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            indeterminate: true
        }
        AppIcon {
            objectName: "fontCheck"
            visible: root.selected
            anchors.verticalCenter: parent.verticalCenter
            icon: "check"
            size: 18
            color: AppTheme.brand
        }
    }
    FocusRing {}
}
