import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// Language: the app language and the Telegram language, each opening its list.
SettingsPage {
    id: root
    objectName: "languageSettingsView"
    property LanguageSettingsViewModel model: LanguageSettingsViewModel {}

    title: "languageTitle"

    function push(component) {
        if (root.StackView.view)
            root.StackView.view.push(component, {model: root.model, shell: root.shell})
    }
    Component {
        id: appLanguages
        AppLanguageView {}
    }
    Component {
        id: telegramLanguages
        TelegramLanguageView {}
    }

    component LanguageRow: Item {
        id: row
        property string icon: ""
        property string title: ""
        property string value: ""
        signal tapped()
        width: parent ? parent.width : 320
        height: 58
        activeFocusOnTab: true
        Keys.onSpacePressed: row.tapped()
        Keys.onReturnPressed: row.tapped()
        Hoverable {
            anchors.fill: parent
            onTapped: row.tapped()
        }
        AppIcon {
            id: icon
            x: 16
            icon: row.icon
            size: 22
            color: AppTheme.brand
            anchors.verticalCenter: parent.verticalCenter
        }
        readonly property real free: chevron.x - 8 - (icon.x + icon.width + 12)
        Text {
            id: titleText
            x: icon.x + icon.width + 12
            width: row.free * 3 / 5
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.Strings.tr(row.title)
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "languageRowValue"
            x: titleText.x + titleText.width
            width: row.free * 2 / 5
            anchors.verticalCenter: parent.verticalCenter
            text: row.value
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        AppIcon {
            id: chevron
            icon: "forward"
            size: 14
            x: row.width - 16 - width
            anchors.verticalCenter: parent.verticalCenter
            color: AppColors.textTertiary
        }
        FocusRing {}
    }

    SettingsCard {
        width: parent ? parent.width : 320
        LanguageRow {
            objectName: "appLanguageRow"
            icon: "comment"
            title: "languageVeskLanguage"
            value: root.model.appLabel
            onTapped: root.push(appLanguages)
        }
        InsetDivider {
            indent: 56
        }
        LanguageRow {
            objectName: "telegramLanguageRow"
            icon: "chat"
            title: "languageTelegramLanguage"
            value: root.model.telegramSummary
            onTapped: root.push(telegramLanguages)
        }
    }
}
