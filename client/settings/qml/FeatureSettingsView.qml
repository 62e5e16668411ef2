import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The app's own features: clean mode and ghost mode, shortcuts to the feature pages, and
// the switches of the Channels and Moments tabs.
SettingsPage {
    id: root
    objectName: "featureSettingsView"

    title: "featureTitle"
    property FeatureSettingsState model: FeatureSettingsState {}
    Component.onCompleted: root.model.page = root

    SettingsSection {
        title: "featureHighlights"
        hint: "featureHighlightsHint"
        SettingsSwitchRow {
            objectName: "cleanModeRow"
            height: 56
            inset: 16
            label: "cleanModeTitle"
            value: root.model.cleanMode
            onToggled: v => root.model.setCleanMode(v)
        }
        InsetDivider {
            indent: 16
        }
        SettingsSwitchRow {
            objectName: "ghostModeRow"
            height: 56
            inset: 16
            label: "ghostModeTitle"
            value: root.model.ghostMode
            onToggled: v => root.model.setGhostMode(v)
        }
    }

    SettingsSection {
        title: "featureShortcuts"
        Repeater {
            model: [
                {route: "keyword_blocker", key: "keywordBlockerTitle", telegram: false},
                {route: "translation", key: "messageActionTranslate", telegram: true},
                {route: "summary", key: "summarySettingsTitle", telegram: false},
                {route: "network_rescue", key: "proxyRescueTitle", telegram: false}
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
                    objectName: "shortcut_" + parent.modelData.route
                    inset: 16
                    label: parent.modelData.telegram ? L10n.Strings.tg(parent.modelData.key) : parent.modelData.key
                    showChevron: true
                    onTapped: root.openRoute(parent.modelData.route)
                }
            }
        }
    }

    SettingsSection {
        title: "featureBottomTabs"
        SettingsSwitchRow {
            objectName: "channelsTabRow"
            height: 56
            inset: 16
            label: "tabChannels"
            value: DisplaySettings.showChannelsTab
            // Clean mode holds the tab hidden.
            onToggled: v => { if (!root.model.cleanMode) DisplaySettings.showChannelsTab = v }
        }
        InsetDivider {
            indent: 16
        }
        SettingsSwitchRow {
            objectName: "momentsTabRow"
            height: 56
            inset: 16
            label: "tabMoments"
            value: DisplaySettings.showMomentsTab
            onToggled: v => DisplaySettings.showMomentsTab = v
        }
    }
}
