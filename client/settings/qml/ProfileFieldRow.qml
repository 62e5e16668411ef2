import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A row of the profile editor: the label in a narrow column, the value (faded when it is
// only a hint) on up to two lines, and a chevron unless it is read-only. A colour row shows a
// disc of the colour, or the default text.
Item {
    id: root
    property string label: ""
    property string value: ""
    property bool faded: false
    property bool readOnly: false
    // Shown as a disc in place of the value when set; colourRow with an invalid colour reads
    // as the default.
    property bool colourRow: false
    property color colour: "transparent"
    signal tapped()

    width: parent ? parent.width : 320
    height: Math.max(52, valueText.implicitHeight + 24)

    Hoverable {
        anchors.fill: parent
        enabled: !root.readOnly
        onTapped: root.tapped()
    }
    Text {
        id: labelText
        x: 16
        width: 96
        anchors.verticalCenter: parent.verticalCenter
        text: L10n.Strings.tr(root.label)
        font: AppTextStyle.live.bodyFont()
        color: AppColors.textSecondary
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Text {
        id: valueText
        objectName: "fieldValue"
        visible: !root.colourRow || root.colour.a === 0
        x: labelText.x + labelText.width + 8
        width: Math.max(0, chevron.x - x - 8)
        anchors.verticalCenter: parent.verticalCenter
        text: root.colourRow ? L10n.Strings.tr("editProfileDefault") : root.value
        font: AppTextStyle.live.bodyFont()
        color: root.faded ? AppColors.textTertiary : AppColors.textPrimary
        wrapMode: Text.Wrap
        maximumLineCount: root.readOnly ? 1 : 2
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Rectangle {
        objectName: "colourDisc"
        visible: root.colourRow && root.colour.a > 0
        x: labelText.x + labelText.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        radius: 12
        color: root.colour
    }
    AppIcon {
        id: chevron
        visible: !root.readOnly
        icon: "forward"
        size: 16
        color: AppColors.textTertiary
        x: parent.width - 16 - width
        anchors.verticalCenter: parent.verticalCenter
    }
}
