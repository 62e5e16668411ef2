import QtQuick
import Vesk.Auth
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// TDLib has no API credentials: the way to set custom ones.
ColumnLayout {
    id: root
    required property LoginViewModel model
    spacing: 12

    function focusFirst() { KeyboardFocus.take(configureButton) }

    LoginGlyph {
        Layout.alignment: Qt.AlignHCenter
        icon: "warning"
        size: 40
        color: AppTheme.unreadBadge
    }
    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginTelegramApiCredentialsMissing")
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: AppColors.textPrimary
    }
    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginTelegramApiSecretsInstructions") + " "
              + L10n.Strings.tr("loginTelegramApiPortalInstructions")
        font.pixelSize: 13
        color: AppColors.textSecondary
    }
    LoginPrimaryButton {
        id: configureButton
        objectName: "configureApiButton"
        Layout.fillWidth: true
        label: L10n.Strings.tr("loginConfigureCustomApi")
        busy: root.model.busy
        onTapped: root.model.openApiSetup()
    }
}
