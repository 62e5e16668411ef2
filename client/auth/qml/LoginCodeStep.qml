import QtQuick
import Vesk.Auth
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The login code: prompt, code input, "Log In" and the resend countdown.
ColumnLayout {
    id: root
    required property LoginViewModel model
    spacing: 14

    Text {
        objectName: "codePrompt"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: L10n.Strings.tr(root.model.codePromptKey, root.model.codePromptArgs)
        font.pixelSize: 13
        color: AppColors.textSecondary
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: root.model.fetchingReviewCode
        running: visible
        width: 28
        height: 28
    }
    VerificationCodeInput {
        id: codeField
        objectName: "codeField"
        visible: !root.model.fetchingReviewCode
        Layout.fillWidth: true
        length: root.model.codeInputLimit
        numeric: root.model.codeNumeric
        text: root.model.codeText
        enabled: !root.model.busy
        onChanged: text => root.model.editCode(text)
        Component.onCompleted: focusInput()
    }
    LoginPrimaryButton {
        objectName: "submitCodeButton"
        visible: !root.model.fetchingReviewCode
        Layout.fillWidth: true
        label: L10n.Strings.tr("loginSubmit")
        enabled: root.model.canSubmitCode
        busy: root.model.busy
        onTapped: root.model.submitCode()
    }
    Text {
        objectName: "resendButton"
        visible: !root.model.fetchingReviewCode
        Layout.alignment: Qt.AlignHCenter
        text: L10n.Strings.tr("loginResendVerificationCode") + root.model.resendSuffix
        font.pixelSize: 14
        font.weight: Font.Medium
        color: root.model.canResend ? AppColors.textSecondary : AppColors.textTertiary
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            enabled: root.model.canResend
            onClicked: root.model.resendCode()
        }
    }
}
