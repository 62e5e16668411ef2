import QtQuick
import Vesk.Auth
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// QR login: the link as a QR code, a refresh and the way back to phone entry.
ColumnLayout {
    id: root
    required property LoginViewModel model
    spacing: 14
    // The code shrinks in a low window so that the refresh button stays above its bottom
    // edge with the link under it: the rest of the login screen takes about 420.
    readonly property real qrSide: Math.max(150, Math.min(244, (Window.height > 0 ? Window.height / Math.max(0.5, ThemeController.interfaceScale) : 800) - 420))

    function focusFirst() { KeyboardFocus.take(refreshButton) }

    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginQrCodeTitle")
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: AppColors.textPrimary
    }
    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginQrCodeSubtitle")
        font.pixelSize: 13
        color: AppColors.textSecondary
    }
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: root.qrSide
        height: root.qrSide
        radius: 18
        color: "white"
        QrCodeItem {
            objectName: "qrCode"
            anchors.fill: parent
            anchors.margins: 16
            text: root.model.qrLink
            color: "#111111"
        }
        Spinner {
            objectName: "qrWaiting"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: root.model.qrLink === ""
        }
    }
    Rectangle {
        id: refreshButton
        objectName: "refreshQrButton"
        activeFocusOnTab: true
        Keys.onReturnPressed: if (!root.model.busy) root.model.refreshQrCode()
        Keys.onEnterPressed: if (!root.model.busy) root.model.refreshQrCode()
        Keys.onSpacePressed: if (!root.model.busy) root.model.refreshQrCode()
        FocusRing {}
        Layout.fillWidth: true
        implicitHeight: 44
        radius: 22
        color: "transparent"
        border.width: 1
        border.color: root.model.busy ? AppColors.textTertiary : AppTheme.brand
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: L10n.Strings.tr("loginRefreshQrCode")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: root.model.busy ? AppColors.textTertiary : AppTheme.brand
        }
        MouseArea {
            anchors.fill: parent
            enabled: !root.model.busy
            onClicked: root.model.refreshQrCode()
        }
    }
    Text {
        objectName: "reenterPhoneButton"
        Layout.alignment: Qt.AlignHCenter
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginReenterPhoneNumber")
        font.pixelSize: 14
        color: AppTheme.brand
        activeFocusOnTab: true
        Keys.onReturnPressed: root.model.showPhoneEntry()
        Keys.onEnterPressed: root.model.showPhoneEntry()
        Keys.onSpacePressed: root.model.showPhoneEntry()
        FocusRing {}
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            onClicked: root.model.showPhoneEntry()
        }
    }
}
