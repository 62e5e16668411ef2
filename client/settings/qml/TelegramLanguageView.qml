import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The Telegram language: follow the app language, or one of the language packs.
SettingsPage {
    id: root
    objectName: "telegramLanguageView"
    property LanguageSettingsViewModel model: null

    title: "languageTelegramLanguage"

    SettingsCard {
        width: parent ? parent.width : 320
        SettingsCheckRow {
            objectName: "telegramFollowRow"
            title: L10n.Strings.tr("languageTelegramFollowVesk")
            subtitle: root.model ? root.model.telegramUsing : ""
            selected: root.model ? root.model.followsApp : false
            onTapped: root.model.choosePack("")
        }
        Repeater {
            model: root.model ? root.model.packs : []
            delegate: Column {
                required property var modelData
                width: parent ? parent.width : 320
                InsetDivider {
                    indent: 16
                }
                SettingsCheckRow {
                    objectName: "pack_" + parent.modelData.id
                    title: parent.modelData.title
                    subtitle: parent.modelData.subtitle
                    selected: parent.modelData.selected
                    onTapped: root.model.choosePack(parent.modelData.id)
                }
            }
        }
        Text {
            objectName: "telegramStatusRow"
            visible: root.model && (root.model.loading || root.model.showError)
            x: 16
            width: parent.width - 32
            height: visible ? 48 : 0
            verticalAlignment: Text.AlignVCenter
            text: !root.model ? "" : L10n.Strings.tr(root.model.loading ? "languageTelegramLoading"
                                                                         : "languageTelegramLoadFailed")
            font: AppTextStyle.live.footnoteFont()
            color: root.model && !root.model.loading ? AppTheme.tagRed : AppColors.textSecondary
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
