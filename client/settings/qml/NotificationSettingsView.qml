import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The default notifications of private chats, groups and channels, and the preview and sound
// of private chats. A scope that could not be read shows a failure and a retry, not a switch.
SettingsPage {
    id: root
    objectName: "notificationSettingsView"
    property NotificationSettingsViewModel model: NotificationSettingsViewModel {}

    title: "notificationTitle"
    loading: root.model.loading
    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }

    component Badge: Rectangle {
        property string icon: ""
        implicitWidth: 28
        implicitHeight: 28
        radius: 7
        AppIcon {
            anchors.centerIn: parent
            icon: parent.icon
            size: 16
            color: "white"
        }
    }

    SettingsCard {
        objectName: "scopeCard"
        width: parent ? parent.width : 320
        Repeater {
            model: root.model.scopes
            delegate: Column {
                id: scopeRow
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: scopeRow.index > 0
                    indent: 56
                }
                SettingsSwitchRow {
                    objectName: "scopeSwitch" + scopeRow.index
                    visible: !scopeRow.modelData.failed
                    inset: 16
                    label: scopeRow.modelData.labelKey
                    value: scopeRow.modelData.enabled
                    leading: Badge {
                        icon: ["chat", "comment", "share"][scopeRow.index]
                        color: ["#F5A623", "#16B05A", "#3C8CF0"][scopeRow.index]
                    }
                    onToggled: on => root.model.setEnabled(scopeRow.modelData.scope, on)
                }
                SettingsRow {
                    objectName: "scopeFailed" + scopeRow.index
                    visible: scopeRow.modelData.failed
                    inset: 16
                    label: scopeRow.modelData.labelKey
                    detail: "privacyLoadFailed"
                    tappable: false
                }
            }
        }
    }
    TonalButton {
        objectName: "scopeRetry"
        visible: root.model.anyFailed
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        text: L10n.Strings.tr("settingsRetry")
        onClicked: root.model.retry()
    }
    SettingsCard {
        objectName: "privateCard"
        visible: root.model.privateLoaded
        width: parent ? parent.width : 320
        SettingsSwitchRow {
            objectName: "previewSwitch"
            inset: 16
            label: "notificationPreview"
            value: root.model.preview
            leading: Badge {
                icon: "eye"
                color: "#34A2DF"
            }
            onToggled: on => root.model.setPreview(on)
        }
        InsetDivider { indent: 56 }
        SettingsSwitchRow {
            objectName: "soundSwitch"
            inset: 16
            label: "notificationSound"
            value: root.model.sound
            leading: Badge {
                icon: "music"
                color: "#AF52DE"
            }
            onToggled: on => root.model.setSound(on)
        }
    }
}
