import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The font of code spans and blocks: built-in choices, monospaced web fonts and installed
// monospaced families; a tap is kept at once.
SettingsPage {
    id: root
    objectName: "monospaceFontPickerView"
    title: "appearanceMonospaceFont"
    property MonospaceFontPickerViewModel model: MonospaceFontPickerViewModel {}
    loading: root.model.loading
    Component.onCompleted: root.model.start()

    SettingsCard {
        width: parent ? parent.width : 320
        Repeater {
            model: root.model.rows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: entry.index > 0
                    indent: 16
                }
                FontCandidateRow {
                    objectName: "monoRow_" + entry.index
                    label: entry.modelData.label
                    families: entry.modelData.families
                    sample: "final count = 123;"
                    status: entry.modelData.status
                    downloading: entry.modelData.downloading
                    selected: entry.modelData.selected
                    onTapped: root.model.choose(entry.index)
                }
            }
        }
    }
}
