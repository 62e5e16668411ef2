import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// One more family for the text font chain: any installed family, or a family of the web-font
// catalogue once downloaded. The page closes with picked() and the family as the chain keeps it.
SettingsPage {
    id: root
    objectName: "fontAddView"
    title: "appearanceAddFont"
    property FontAddViewModel model: FontAddViewModel {}
    loading: root.model.loading
    signal picked(string family)

    Component.onCompleted: root.model.start()
    Connections {
        target: root.model
        function onPicked(family) {
            root.picked(family)
            root.close()
        }
    }

    InputField {
        objectName: "fontSearch"
        width: parent ? parent.width : 320
        icon: "search"
        hint: "appearanceSearchFont"
        text: root.model.query
        onChanged: t => root.model.query = t
    }
    SettingsCard {
        visible: root.model.rows.length > 0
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
                    objectName: "fontRow_" + entry.index
                    label: entry.modelData.label
                    families: entry.modelData.family.length > 0 ? [entry.modelData.family] : []
                    sample: "Aa 123 中文 日本語 한국어"
                    status: entry.modelData.status
                    downloading: entry.modelData.downloading
                    onTapped: root.model.choose(entry.index)
                }
            }
        }
    }
    FrostedCard {
        visible: !root.model.loading && root.model.rows.length === 0
        width: parent ? parent.width : 320
        height: 64
        Text {
            objectName: "noMatchingFonts"
            anchors.centerIn: parent
            text: L10n.Strings.tr("appearanceNoMatchingFonts")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }
}
