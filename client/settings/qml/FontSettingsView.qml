import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// Every font choice of the app: the text font chain, the code font, the emoji font and the
// web-font cache.
SettingsPage {
    id: root
    objectName: "fontSettingsView"
    title: "appearanceFont"
    property FontChainViewModel model: FontChainViewModel {}

    function pushOwn(page) {
        if (root.StackView.view)
            return root.StackView.view.push("qrc:/qt/qml/Vesk/Settings/" + page, {shell: root.shell})
        return null
    }

    SettingsSection {
        hint: "appearanceFontChainDescription"
        Repeater {
            model: [
                {name: "textFontRow", label: "appearanceTextFont", page: "TextFontView.qml"},
                {name: "monospaceFontRow", label: "appearanceMonospaceFont", page: "MonospaceFontPickerView.qml"},
                {name: "emojiFontRow", label: "appearanceEmojiFont", page: "EmojiFontPickerView.qml"},
                {name: "fontCacheRow", label: "appearanceFontCache", page: "FontCacheManagementView.qml"}
            ]
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 16
                }
                SettingsRow {
                    objectName: parent.modelData.name
                    inset: 16
                    label: parent.modelData.label
                    detail: [root.model.chainLabel, root.model.monospaceLabel, root.model.emojiLabel,
                             L10n.Strings.tr("appearanceManage")][parent.index]
                    showChevron: true
                    onTapped: root.pushOwn(parent.modelData.page)
                }
            }
        }
    }
}
