import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The PIN dialog of the app lock's page: digits only, at most 12, shown as dots. OK takes a
// valid PIN (else "Wrong PIN" and the dialog stays); Enter takes only a valid PIN; Cancel and
// the backdrop give none.
Popup {
    id: root
    objectName: "pinDialog"
    required property AppLockSettingsState lockState

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, (parent ? parent.width : 400) - 96)
    modal: true
    focus: true
    padding: 20
    bottomPadding: 16
    visible: lockState.pinDialogOpen
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        field.text = ""
        if (root.lockState.pinDialogOpen)
            root.lockState.cancelPin()
    }
    onOpened: field.forceActiveFocus()

    Overlay.modal: Rectangle {
        color: AppColors.barrier
    }
    background: FrostedSurface {
        blur: GlassBlur.Thick
        radius: 28
        showBorder: true
        PopupPressGuard {}
    }

    contentItem: Column {
        objectName: "pinDialogContent"
        spacing: 0
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr(root.lockState.pinDialogTitle)
            font: AppTextStyle.live.titleFont(600)
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 12 }
        Rectangle {
            width: parent.width
            height: 48
            radius: 12
            color: Qt.alpha(AppColors.surface, 0.7)
            TextInput {
                id: field
                objectName: "pinField"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                echoMode: TextInput.Password
                passwordCharacter: "•"
                maximumLength: 12
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                font.pixelSize: 22
                font.letterSpacing: 6
                color: AppColors.textPrimary
                selectByMouse: false
                onAccepted: root.lockState.enterPin(text)
            }
            Text {
                anchors.centerIn: parent
                visible: field.text.length === 0
                text: L10n.Strings.tr(root.lockState.pinDialogHint)
                font: AppTextStyle.live.bodyFont()
                color: AppColors.textTertiary
                textFormat: Text.PlainText
            }
        }
        Item { width: 1; height: 16 }
        Row {
            width: parent.width
            spacing: 8
            DialogButton {
                objectName: "pinCancelButton"
                width: (parent.width - 8) / 2
                label: "countryPickerCancel"
                onTapped: root.lockState.cancelPin()
            }
            DialogButton {
                objectName: "pinOkButton"
                width: (parent.width - 8) / 2
                label: "confirmOk"
                primary: true
                onTapped: root.lockState.submitPin(field.text)
            }
        }
    }

    component DialogButton: Rectangle {
        id: button
        property string label: ""
        property bool primary: false
        signal tapped()
        height: 44
        radius: 12
        color: primary ? AppTheme.brand : Qt.alpha(AppColors.surface, 0.85)
        Text {
            anchors.centerIn: parent
            text: L10n.Strings.tr(button.label)
            font: AppTextStyle.live.bodyFont(600)
            color: button.primary ? "white" : AppColors.textPrimary
            textFormat: Text.PlainText
        }
        Hoverable {
            anchors.fill: parent
            onTapped: button.tapped()
        }
    }
}
