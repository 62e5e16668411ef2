import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The devices logged in to the account: the QR scan that logs one more in, this device,
// and the others with their terminate controls.
SettingsPage {
    id: root
    objectName: "sessionsView"
    property SessionsViewModel model: SessionsViewModel {}

    title: "privacyLoggedInDevices"
    loading: root.model.loading
    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }

    // The login QR scanner logged a device in (through the shell's target).
    function loginScanned() { root.model.load() }
    function scanLoginQr() {
        if (root.shell)
            root.shell.targetRequested("login_qr", root)
    }

    header.trailing: AppIcon {
        objectName: "headerScan"
        icon: "qr"
        size: 22
        color: AppTheme.brand
        TapHandler { onTapped: root.scanLoginQr() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    component SessionRow: Item {
        id: row
        property var session: ({})
        property bool current: false
        width: parent ? parent.width : 320
        height: 60
        Hoverable {
            anchors.fill: parent
            enabled: !row.current && !root.model.busy
            onTapped: root.model.terminate(row.session.id)
        }
        Column {
            x: 16
            width: (row.current ? parent.width - 32 : terminate.x - 24)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.session.title || ""
                font: AppTextStyle.live.bodyFont(600)
                color: AppColors.textPrimary
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                objectName: "sessionSubtitle"
                width: parent.width
                visible: text.length > 0
                text: row.session.subtitle || ""
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
        Text {
            id: terminate
            visible: !row.current
            x: parent.width - width - 16
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.Strings.tr("privacyTerminateSession")
            font: AppTextStyle.live.footnoteFont(600)
            color: AppTheme.tagRed
            textFormat: Text.PlainText
        }
    }

    SettingsCard {
        width: parent ? parent.width : 320
        SettingsRow {
            objectName: "scanRow"
            inset: 16
            icon: "qr"
            label: "privacyScanLoginQr"
            showChevron: true
            onTapped: root.scanLoginQr()
        }
    }
    Column {
        objectName: "sessionsFailed"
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
            objectName: "sessionsRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("settingsRetry")
            onClicked: root.model.load()
        }
    }
    SettingsSection {
        objectName: "currentSection"
        visible: !root.model.loadFailed && root.model.current.id !== undefined
        title: "privacyCurrentDevice"
        SessionRow {
            objectName: "currentSession"
            session: root.model.current
            current: true
        }
    }
    SettingsCard {
        objectName: "terminateAllCard"
        visible: root.model.others.length > 0
        width: parent ? parent.width : 320
        Item {
            width: parent ? parent.width : 320
            height: 50
            Hoverable {
                anchors.fill: parent
                enabled: !root.model.busy
                onTapped: root.model.terminateAll()
            }
            Text {
                anchors.centerIn: parent
                text: L10n.Strings.tr("privacyTerminateAllOtherSessions")
                font: AppTextStyle.live.bodyFont(600)
                color: AppTheme.tagRed
                textFormat: Text.PlainText
            }
        }
    }
    SettingsSection {
        objectName: "othersSection"
        visible: !root.model.loadFailed
        title: "privacyOtherDevices"
        Repeater {
            model: root.model.others
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 16
                }
                SessionRow {
                    objectName: "otherSession" + parent.index
                    session: parent.modelData
                }
            }
        }
        Item {
            visible: root.model.others.length === 0
            width: parent ? parent.width : 320
            height: 50
            Text {
                objectName: "noOtherDevices"
                anchors.centerIn: parent
                text: L10n.Strings.tr("privacyNoOtherDevices")
                font: AppTextStyle.live.bodyFont()
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
        }
    }
}
