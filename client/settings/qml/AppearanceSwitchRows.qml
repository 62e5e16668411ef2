import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Settings

// The switch rows of one display card: {name, labelKey, icon, value} each, written through
// the page's model.
Repeater {
    id: root
    property DisplaySettingsViewModel settings: null

    delegate: Column {
        id: entry
        required property var modelData
        required property int index
        width: parent ? parent.width : 320
        InsetDivider {
            visible: entry.index > 0
            indent: 52
        }
        SettingsSwitchRow {
            objectName: "switch_" + entry.modelData.name
            inset: 16
            label: entry.modelData.labelKey
            value: entry.modelData.value
            // As tall as the label's line, so that the icon stays centred beside larger text.
            leading: Item {
                implicitWidth: 20
                implicitHeight: Math.max(20, line.height)
                FontMetrics {
                    id: line
                    font: AppTextStyle.live.bodyFont()
                }
                AppIcon {
                    anchors.centerIn: parent
                    icon: entry.modelData.icon
                    size: 20
                    color: AppTheme.brand
                }
            }
            onToggled: v => root.settings.setSwitch(entry.modelData.name, v)
        }
    }
}
