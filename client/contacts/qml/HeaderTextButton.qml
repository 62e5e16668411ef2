import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A text button of a header bar (Done): brand-coloured while enabled.
DesktopClickable {
    id: root
    property string labelKey: ""
    property string labelText: ""
    implicitWidth: label.implicitWidth + 16
    implicitHeight: 32
    radius: 10
    Text {
        id: label
        anchors.centerIn: parent
        text: root.labelText !== "" ? root.labelText : L10n.Strings.tr(root.labelKey)
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: root.enabled ? AppTheme.brand : AppColors.textTertiary
    }
}
