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

    Keys.onReturnPressed: if (root.model.canSubmitCode && !root.model.busy) root.model.submitCode()
    Keys.onEnterPressed: if (root.model.canSubmitCode && !root.model.busy) root.model.submitCode()
    function focusFirst() { if (codeField.visible) codeField.focusInput() }

    Text {
        objectName: "codePrompt"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr(root.model.codePromptKey, root.model.codePromptArgs)
        font.pixelSize: 13
        color: AppColors.textSecondary
    }
    Spinner {
        Layout.alignment: Qt.AlignHCenter
        visible: root.model.fetchingReviewCode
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
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginResendVerificationCode") + root.model.resendSuffix
        font.pixelSize: 14
        font.weight: Font.Medium
        color: root.model.canResend ? AppColors.textSecondary : AppColors.textTertiary
        activeFocusOnTab: root.model.canResend
        Keys.onSpacePressed: if (root.model.canResend) root.model.resendCode()
        Keys.onReturnPressed: event => { event.accepted = root.model.canResend; if (event.accepted) root.model.resendCode() }
        FocusRing {}
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            enabled: root.model.canResend
            onClicked: root.model.resendCode()
        }
    }
}
