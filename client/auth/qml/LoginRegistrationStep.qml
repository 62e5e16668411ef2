import QtQuick
import Vesk.Auth
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A new account's names.
ColumnLayout {
    id: root
    required property LoginViewModel model
    spacing: 14

    Keys.onReturnPressed: if (root.model.canRegister && !root.model.busy) root.model.completeRegistration()
    Keys.onEnterPressed: if (root.model.canRegister && !root.model.busy) root.model.completeRegistration()
    function focusFirst() { KeyboardFocus.take(firstNameField.input) }

    Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginNewAccountNicknamePrompt")
        font.pixelSize: 13
        color: AppColors.textSecondary
    }
    InputField {
        id: firstNameField
        objectName: "firstNameField"
        Layout.fillWidth: true
        icon: "person"
        hint: "loginFirstName"
        text: root.model.firstName
        onChanged: text => root.model.firstName = text
    }
    InputField {
        objectName: "lastNameField"
        Layout.fillWidth: true
        icon: "person"
        hint: "loginLastNameOptional"
        text: root.model.lastName
        onChanged: text => root.model.lastName = text
    }
    LoginPrimaryButton {
        objectName: "registerButton"
        Layout.fillWidth: true
        label: L10n.Strings.tr("loginCompleteRegistration")
        enabled: root.model.canRegister
        busy: root.model.busy
        onTapped: root.model.completeRegistration()
    }
}
