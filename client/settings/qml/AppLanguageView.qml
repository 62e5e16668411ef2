import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The app language: the system's, or one of the supported languages.
SettingsPage {
    id: root
    objectName: "appLanguageView"
    property LanguageSettingsViewModel model: null

    title: "languageVeskLanguage"

    SettingsCard {
        width: parent ? parent.width : 320
        Repeater {
            model: root.model ? root.model.appLanguages : []
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 16
                }
                SettingsCheckRow {
                    objectName: "appLanguage_" + (parent.modelData.tag || "system")
                    title: L10n.Strings.tr(parent.modelData.labelKey)
                    selected: parent.modelData.selected
                    onTapped: root.model.chooseAppLanguage(parent.modelData.tag)
                }
            }
        }
    }
}
