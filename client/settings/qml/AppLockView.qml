import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The app lock's page: lock with a PIN, change it, and the decoy PIN.
SettingsPage {
    id: root
    objectName: "appLockView"
    property AppLockSettingsState model: AppLockSettingsState {}

    title: "appLockTitle"
    Component.onCompleted: root.model.page = root

    SettingsSection {
        SettingsSwitchRow {
            objectName: "appLockEnableRow"
            height: 56
            inset: 16
            label: "appLockEnable"
            value: root.model.shownEnabled
            onToggled: v => root.model.setLockEnabled(v)
        }
        InsetDivider {
            visible: root.model.shownEnabled
            indent: 16
        }
        SettingsRow {
            objectName: "appLockChangePinRow"
            visible: root.model.shownEnabled
            height: visible ? 56 : 0
            inset: 16
            label: "appLockChangePin"
            showChevron: true
            onTapped: root.model.changePin()
        }
    }

    Item {
        visible: root.model.shownEnabled
        width: 1
        height: 6
    }

    SettingsSection {
        visible: root.model.shownEnabled
        hint: "appLockDecoyHint"
        SettingsSwitchRow {
            objectName: "appLockDecoyRow"
            height: 56
            inset: 16
            label: "appLockDecoyTitle"
            value: root.model.hasDecoyPin
            onToggled: v => root.model.setDecoyEnabled(v)
        }
    }

    PinDialog {
        lockState: root.model
    }
}
