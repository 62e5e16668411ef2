import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// One privacy setting: everyone, my contacts or nobody. The exceptions stay as they are.
SettingsPage {
    id: root
    objectName: "privacyRuleView"
    property alias settingType: ruleModel.settingType
    property PrivacyRuleViewModel model: PrivacyRuleViewModel {
        id: ruleModel
    }

    loading: root.model.loading
    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }

    SettingsCard {
        objectName: "levelCard"
        width: parent ? parent.width : 320
        Repeater {
            model: ["privacyVisibilityEveryone", "privacyVisibilityContacts", "privacyVisibilityNobody"]
            delegate: Column {
                required property string modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 16
                }
                SettingsCheckRow {
                    objectName: "levelRow" + parent.index
                    height: 50
                    title: L10n.Strings.tr(parent.modelData)
                    selected: root.model.selected === parent.index
                    enabled: !root.model.loadFailed
                    onTapped: root.model.select(parent.index)
                }
            }
        }
    }
    Text {
        objectName: "ruleLoadFailed"
        visible: root.model.loadFailed
        x: 16
        width: parent ? parent.width - 32 : 0
        text: L10n.Strings.tr("privacyLoadFailed")
        font: AppTextStyle.live.footnoteFont()
        color: AppTheme.tagRed
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
