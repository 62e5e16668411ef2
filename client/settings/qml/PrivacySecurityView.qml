import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// Privacy and security: who sees the last-seen time and the photo and who may call, the
// two-step verification state, and the security pages.
SettingsPage {
    id: root
    objectName: "privacySecurityView"
    property PrivacySecurityViewModel model: PrivacySecurityViewModel {}

    title: "privacySecurityTitle"
    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }

    // Opens a rule's page; its row is read again when the page closes.
    function openRule(titleKey, setting) {
        const view = root.StackView.view
        if (!view)
            return
        const page = view.push(rulePage, {title: titleKey, settingType: setting, shell: root.shell})
        if (page)
            page.StackView.removed.connect(() => { if (root && root.model) root.model.reloadRule(setting) })
    }
    Component {
        id: rulePage
        PrivacyRuleView {}
    }

    SettingsSection {
        title: "privacySectionTitle"
        Repeater {
            model: root.model.ruleRows
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 16
                }
                SettingsRow {
                    objectName: "ruleRow_" + parent.modelData.setting
                    inset: 16
                    label: parent.modelData.titleKey
                    detail: parent.modelData.value
                    showChevron: true
                    onTapped: root.openRule(parent.modelData.titleKey, parent.modelData.setting)
                }
            }
        }
    }

    SettingsSection {
        title: "privacySecuritySectionTitle"
        SettingsRow {
            objectName: "twoStepRow"
            inset: 16
            label: "privacyTwoStepVerification"
            detail: root.model.passwordLabel
            tappable: false
        }
        Repeater {
            model: [
                {route: "app_lock", key: "appLockTitle"},
                {route: "sessions", key: "privacyLoggedInDevices"},
                {route: "backup", key: "accountBackupTitle"},
                {route: "blocked", key: "privacyBlockedUsers"},
                {route: "clean_mode", key: "cleanModeTitle"},
                {route: "keyword_blocker", key: "keywordBlockerTitle"},
                {route: "delete_account", key: "privacyDeleteTelegramAccount"},
                {route: "auto_delete", key: "chatInfoAutoDeleteMessages"}
            ]
            delegate: Column {
                required property var modelData
                width: parent ? parent.width : 320
                InsetDivider {
                    indent: 16
                }
                SettingsRow {
                    objectName: "securityRow_" + parent.modelData.route
                    inset: 16
                    label: parent.modelData.key
                    showChevron: true
                    onTapped: parent.modelData.route === "delete_account" ? root.model.deleteAccount()
                                                                          : root.openRoute(parent.modelData.route)
                }
            }
        }
    }
}
