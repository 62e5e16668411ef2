import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// General settings: the file cache's size and clearing, the API credentials, and the chat
// switches.
SettingsPage {
    id: root
    objectName: "generalSettingsView"
    property GeneralSettingsViewModel model: GeneralSettingsViewModel {}

    title: "generalTitle"
    Component.onCompleted: {
        root.model.page = root
        root.model.start()
    }

    // A switch with the policy it stands for under its title.
    component AutoDownloadRow: SettingsSwitchRow {
        id: row
        property string title: ""
        height: 58
        inset: 16
        label: ""
        opacity: root.model.autoDownload.isApplying ? 0.5 : 1
        enabled: !root.model.autoDownload.isApplying
        leading: Column {
            spacing: 2
            Text {
                text: L10n.Strings.tr(row.title)
                font: AppTextStyle.live.bodyFont()
                color: AppColors.textPrimary
                textFormat: Text.PlainText
            }
            Text {
                text: L10n.Strings.tr(row.value ? "generalAutoDownloadHighResImages" : "generalAutoDownloadDisabled")
                font: AppTextStyle.live.captionFont()
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
        }
    }

    SettingsSection {
        title: "generalStorage"
        SettingsRow {
            objectName: "cacheSizeRow"
            inset: 16
            label: "generalCacheSize"
            detail: root.model.loadingCache ? "" : root.model.cacheSizeText
            tappable: false
            BusyIndicator {
                objectName: "cacheSizeLoading"
                visible: root.model.loadingCache
                running: visible && WindowScene.seen
                width: 20
                height: 20
                x: parent.width - 16 - width
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        InsetDivider {
            indent: 16
        }
        Item {
            objectName: "clearCacheRow"
            readonly property bool allowed: !root.model.loadingCache && !root.model.clearingCache
            width: parent.width
            height: 52
            activeFocusOnTab: true
            Keys.onSpacePressed: root.model.clearCache()
            Keys.onReturnPressed: root.model.clearCache()
            Hoverable {
                anchors.fill: parent
                enabled: parent.allowed
                onTapped: root.model.clearCache()
            }
            Row {
                x: 16
                spacing: 10
                anchors.verticalCenter: parent.verticalCenter
                BusyIndicator {
                    visible: root.model.clearingCache
                    running: visible && WindowScene.seen
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: L10n.Strings.tr(root.model.clearingCache ? "generalClearingCache" : "generalClearCache")
                    font: AppTextStyle.live.bodyFont()
                    color: AppTheme.tagRed
                    opacity: parent.parent.allowed || root.model.clearingCache ? 1 : 0.5
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                }
            }
            FocusRing {}
        }
    }

    SettingsSection {
        title: "generalAutoDownloadMedia"
        AutoDownloadRow {
            objectName: "mobileAutoDownloadRow"
            title: "generalAutoDownloadMobileData"
            value: root.model.autoDownload.mobileHighResImages
            onToggled: v => root.model.setMobileHighResImages(v)
        }
        InsetDivider {
            indent: 16
        }
        AutoDownloadRow {
            objectName: "wifiAutoDownloadRow"
            title: "generalAutoDownloadWifi"
            value: root.model.autoDownload.wifiHighResImages
            onToggled: v => root.model.setWifiHighResImages(v)
        }
    }

    SettingsCard {
        width: parent ? parent.width : 320
        SettingsRow {
            objectName: "apiCredentialsRow"
            inset: 16
            label: "apiCredentialsTitle"
            detail: "apiCredentialsCustomClientApi"
            showChevron: true
            onTapped: root.openRoute("api_credentials")
        }
    }

    SettingsSection {
        title: "audioSearchChatTab"
        SettingsSwitchRow {
            objectName: "enterToSendRow"
            inset: 16
            label: "generalSendMessageWithEnter"
            value: root.model.enterToSend
            onToggled: v => root.model.enterToSend = v
        }
        InsetDivider {
            indent: 16
        }
        SettingsSwitchRow {
            objectName: "openAtLatestRow"
            inset: 16
            label: "generalOpenChatAtLatestMessage"
            value: DisplaySettings.openChatsAtLatest
            onToggled: v => DisplaySettings.openChatsAtLatest = v
        }
    }
}
