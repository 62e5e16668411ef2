import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings
import Vesk.Translation

// The translation settings: the switch, the service and the target language, each saved
// at once.
SettingsPage {
    id: root
    objectName: "translationSettingsView"

    title: L10n.Strings.tg("messageActionTranslate")
    property TranslationSettingsViewModel model: TranslationSettingsViewModel {}

    SettingsCard {
        width: parent.width
        SettingsSwitchRow {
            objectName: "translationSwitchRow"
            height: 56
            inset: 16
            label: "translationSettingsTitle"
            value: root.model.enabled
            onToggled: v => root.model.enabled = v
        }
    }
    SettingsCard {
        width: parent.width
        SettingsRow {
            objectName: "translationServiceRow"
            height: 56
            inset: 16
            icon: "chat"
            label: "translationSettingsService"
            detail: root.model.providerLabelKey
            showChevron: true
            onTapped: {
                root.model.loadProviders()
                providerSheet.open()
            }
        }
        InsetDivider {
            indent: 56
        }
        SettingsRow {
            objectName: "translationTargetRow"
            height: 56
            inset: 16
            icon: "globe"
            label: "translationSettingsTargetLanguage"
            detail: root.model.targetLabelKey
            showChevron: true
            onTapped: languageSheet.open()
        }
    }

    TranslationPickerSheet {
        id: providerSheet
        objectName: "providerSheet"
        rows: root.model.providers
        onPicked: key => root.model.pickProvider(key)
    }
    TranslationPickerSheet {
        id: languageSheet
        objectName: "languageSheet"
        rows: root.model.languages
        onPicked: code => root.model.pickLanguage(code)
    }
}
