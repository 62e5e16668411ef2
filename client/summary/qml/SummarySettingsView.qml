import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings
import Vesk.Summary

// The summary service's settings: the switch, the base address, an own key and the model,
// saved at every keystroke, and Restore defaults.
SettingsPage {
    id: root
    objectName: "summarySettingsView"

    title: "summarySettingsTitle"
    property SummarySettingsViewModel model: SummarySettingsViewModel {}

    SettingsSection {
        hint: "summarySettingsHint"
        SettingsSwitchRow {
            objectName: "summaryEnableRow"
            height: 56
            inset: 16
            label: "summarySettingsEnable"
            value: root.model.enabled
            onToggled: v => root.model.enabled = v
        }
    }
    SettingsCard {
        width: parent.width
        SummarySettingsField {
            objectName: "baseUrlField"
            label: "summarySettingsBaseUrl"
            hint: root.model.defaultBaseUrl
            text: root.model.baseUrlText
            onEdited: t => root.model.baseUrlText = t
        }
        InsetDivider {
            indent: 16
        }
        SummarySettingsField {
            objectName: "apiKeyField"
            label: "summarySettingsApiKey"
            subtitle: root.model.showsBuiltinKey ? "summarySettingsBuiltinKey" : ""
            hint: root.model.showsBuiltinKey ? "••••••••••••" : "sk-…"
            obscured: true
            readOnly: root.model.showsBuiltinKey
            text: root.model.apiKeyText
            onEdited: t => root.model.apiKeyText = t
            onTapped: {
                root.model.beginCustomKeyEdit()
                input.forceActiveFocus()
            }
        }
        InsetDivider {
            indent: 16
        }
        SummarySettingsField {
            objectName: "modelField"
            label: "summarySettingsModel"
            hint: "gemma4"
            text: root.model.modelText
            onEdited: t => root.model.modelText = t
        }
    }
    SettingsCard {
        width: parent.width
        SettingsRow {
            objectName: "restoreDefaultsRow"
            inset: 16
            label: "summarySettingsRestoreDefaults"
            showChevron: true
            onTapped: root.model.restoreDefaults()
        }
    }
}
