import QtQuick
import Vesk.Auth
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// Phone entry: the country flag, the formatted number and "Get code".
ColumnLayout {
    id: root
    required property LoginViewModel model
    spacing: 14

    // Enter anywhere in the step asks for the code once the number is long enough.
    Keys.onReturnPressed: if (root.model.canRequestCode && !root.model.busy) root.model.requestCode()
    Keys.onEnterPressed: if (root.model.canRequestCode && !root.model.busy) root.model.requestCode()
    function focusFirst() { KeyboardFocus.take(phoneField) }

    FrostedSurface {
        Layout.fillWidth: true
        implicitHeight: 60
        radius: 24
        showBorder: true

        Item {
            id: flagButton
            objectName: "countryButton"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            activeFocusOnTab: true
            Keys.onSpacePressed: root.model.showCountrySheet()
            FocusRing {
                radius: 12
            }
            Text {
                anchors.centerIn: parent
                visible: root.model.countryFlag !== ""
                textFormat: Text.PlainText
                text: root.model.countryFlag
                font.pixelSize: 30
            }
            LoginGlyph {
                anchors.centerIn: parent
                visible: root.model.countryFlag === ""
                icon: "globe"
                size: 26
                color: AppColors.textTertiary
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.showCountrySheet()
            }
        }
        TextField {
            id: phoneField
            objectName: "phoneField"
            anchors.left: flagButton.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            background: null
            text: root.model.phoneText
            placeholderText: L10n.Strings.tr("loginPhoneNumberWithCountryCode")
            placeholderTextColor: AppColors.textSecondary
            color: AppColors.textPrimary
            font.pixelSize: 22
            focus: true
            inputMethodHints: Qt.ImhDialableCharactersOnly
            selectByMouse: true
            onTextEdited: {
                if (root.model.editPhone(text)) {
                    text = Qt.binding(() => root.model.phoneText)
                    cursorPosition = length
                }
            }
        }
    }

    LoginPrimaryButton {
        objectName: "getCodeButton"
        Layout.fillWidth: true
        label: L10n.Strings.tr("loginGetVerificationCode")
        enabled: root.model.canRequestCode
        busy: root.model.busy
        onTapped: root.model.requestCode()
    }

    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("loginCodeWillBeSentToNumber")
        font.pixelSize: 12
        color: AppColors.textTertiary
    }
}
