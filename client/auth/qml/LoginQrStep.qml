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

    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: L10n.Strings.tr("loginQrCodeTitle")
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: AppColors.textPrimary
    }
    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: L10n.Strings.tr("loginQrCodeSubtitle")
        font.pixelSize: 13
        color: AppColors.textSecondary
    }
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 244
        height: 244
        radius: 18
        color: "white"
        QrCodeItem {
            objectName: "qrCode"
            anchors.fill: parent
            anchors.margins: 16
            text: root.model.qrLink
            color: "#111111"
        }
        BusyIndicator {
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: root.model.qrLink === ""
            running: visible
        }
    }
    Rectangle {
        objectName: "refreshQrButton"
        Layout.fillWidth: true
        implicitHeight: 44
        radius: 22
        color: "transparent"
        border.width: 1
        border.color: root.model.busy ? AppColors.textTertiary : AppTheme.brand
        Text {
            anchors.centerIn: parent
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
        text: L10n.Strings.tr("loginReenterPhoneNumber")
        font.pixelSize: 14
        color: AppTheme.brand
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            onClicked: root.model.showPhoneEntry()
        }
    }
}
