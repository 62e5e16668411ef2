import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The default auto-delete time of new chats: four choices, stored at a tap.
SettingsPage {
    id: root
    objectName: "autoDeleteView"
    property AutoDeleteViewModel model: AutoDeleteViewModel {}

    title: "chatInfoAutoDeleteMessages"
    loading: root.model.loading
    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }

    SettingsCard {
        objectName: "choiceCard"
        visible: !root.model.loadFailed
        width: parent ? parent.width : 320
        Repeater {
            model: root.model.options
            delegate: Column {
                id: choice
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: choice.index > 0
                    indent: 16
                }
                SettingsCheckRow {
                    objectName: "choice" + choice.index
                    height: 52
                    title: L10n.Strings.tr(choice.modelData.labelKey)
                    selected: root.model.selected === choice.modelData.seconds
                    onTapped: root.model.choose(choice.modelData.seconds)
                }
            }
        }
    }
    Column {
        objectName: "autoDeleteFailed"
        visible: root.model.loadFailed
        width: parent ? parent.width : 320
        spacing: 10
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("privacyLoadFailed")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
        TonalButton {
            objectName: "autoDeleteRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("settingsRetry")
            onClicked: root.model.load()
        }
    }
    Text {
        x: 16
        width: parent ? parent.width - 32 : 0
        text: L10n.Strings.tr("autoDeleteDescription")
        font: AppTextStyle.live.footnoteFont()
        color: AppColors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
