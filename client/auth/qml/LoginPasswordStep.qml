import QtQuick
import Vesk.Auth
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The two-step password, sent exactly as typed.
ColumnLayout {
    id: root
    required property LoginViewModel model
    spacing: 14

    Keys.onReturnPressed: if (root.model.canSubmitPassword && !root.model.busy) root.model.submitPassword()
    Keys.onEnterPressed: if (root.model.canSubmitPassword && !root.model.busy) root.model.submitPassword()
    function focusFirst() { KeyboardFocus.take(passwordField.input) }

    Text {
        Layout.fillWidth: true
        visible: root.model.passwordHint !== ""
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginPasswordHint", {value1: root.model.passwordHint})
        font.pixelSize: 13
        color: AppColors.textSecondary
    }
    InputField {
        id: passwordField
        objectName: "passwordField"
        Layout.fillWidth: true
        icon: "lock"
        obscure: true
        hint: "loginTwoStepPassword"
        text: root.model.passwordText
        onChanged: text => root.model.passwordText = text
    }
    LoginPrimaryButton {
        objectName: "verifyButton"
        Layout.fillWidth: true
        label: L10n.Strings.tr("loginVerify")
        enabled: root.model.canSubmitPassword
        busy: root.model.busy
        onTapped: root.model.submitPassword()
    }
}
