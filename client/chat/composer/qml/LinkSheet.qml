import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The link dialog: the link's text (only when nothing was selected) and its address;
// Enter applies, Escape cancels, a refused address shows why under the field.
Popup {
    id: root
    required property ComposerLinkEditor editor

    parent: Overlay.overlay
    modal: true
    visible: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: root.editor.cancel()
    onOpened: (root.editor.needsText ? textField : urlField).input.forceActiveFocus()
    width: Math.min(380, parent ? parent.width - 32 : 380)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 20
    background: Rectangle {
        PopupPressGuard {}
        color: AppColors.card
        radius: 20
    }

    // A refused address is corrected in place.
    Connections {
        target: root.editor
        function onErrorChanged() { urlField.input.forceActiveFocus() }
    }

    function apply() {
        root.editor.apply(textField.value, urlField.value)
    }

    Column {
        width: parent.width
        spacing: 12

        Text {
            textFormat: Text.PlainText
            text: L10n.Strings.tr("composerLinkTitle")
            font.pixelSize: AppTextStyle.live.pixelSize(17)
            font.weight: Font.DemiBold
            color: AppColors.textPrimary
        }
        InputField {
            id: textField
            objectName: "linkTextField"
            width: parent.width
            visible: root.editor.needsText
            icon: "chat"
            hint: "composerLinkText"
            Keys.onReturnPressed: root.apply()
            Keys.onEnterPressed: root.apply()
        }
        InputField {
            id: urlField
            objectName: "linkUrlField"
            width: parent.width
            icon: "forward"
            hint: "composerLinkAddress"
            text: root.editor.initialUrl
            Keys.onReturnPressed: root.apply()
            Keys.onEnterPressed: root.apply()
        }
        Text {
            objectName: "linkError"
            width: parent.width
            visible: root.editor.error.length > 0
            textFormat: Text.PlainText
            text: root.editor.error
            wrapMode: Text.Wrap
            font.pixelSize: AppTextStyle.live.pixelSize(13)
            color: "#FF3B30"
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "linkRemove"
                visible: root.editor.canRemove
                text: L10n.Strings.tr("composerLinkRemove")
                flat: true
                palette.buttonText: AppColors.textPrimary
                onClicked: root.editor.remove()
            }
            Button {
                objectName: "linkCancel"
                text: L10n.Strings.tr("composerLinkCancel")
                flat: true
                palette.buttonText: AppColors.textPrimary
                onClicked: root.editor.cancel()
            }
            Button {
                objectName: "linkApply"
                text: L10n.Strings.tr("composerLinkApply")
                highlighted: true
                palette.button: AppTheme.brand
                palette.buttonText: "white"
                onClicked: root.apply()
            }
        }
    }
}
