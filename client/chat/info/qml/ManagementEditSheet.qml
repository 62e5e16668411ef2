import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A one-field editor: a title, the field (with an optional "@" before it), an optional
// line under it, and cancel and save. The owner checks and sends what is saved.
Popup {
    id: root
    objectName: "managementEditSheet"
    property string titleKey: ""
    property string prefix: ""
    property string note: ""
    property int maximumLength: 128
    property bool multiLine: false
    property string saveKey: "accentColorPickerSave"
    signal saved(string text)
    signal edited(string text)

    // Opens with the text to start from.
    function edit(text) {
        field.text = text
        root.open()
        field.forceActiveFocus()
        field.cursorPosition = field.length
    }

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    width: Math.min(380, (parent ? parent.width : 380) - 48)
    height: surface.implicitHeight

    Overlay.modal: Rectangle {
        color: AppColors.barrier
    }

    contentItem: FrostedSurface {
        id: surface
        blur: GlassBlur.Thick
        radius: 28
        padding: 16
        showBorder: true
        showShadow: true
        implicitHeight: column.implicitHeight + 32

        Column {
            id: column
            width: parent.width
            spacing: 10
            Text {
                width: parent.width
                text: L10n.Strings.tr(root.titleKey)
                font: AppTextStyle.live.titleFont(600)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Rectangle {
                width: parent.width
                height: Math.max(44, field.implicitHeight + 16)
                radius: 12
                color: AppColors.fill
                Text {
                    id: prefixText
                    visible: root.prefix !== ""
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.prefix
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
                TextArea {
                    id: field
                    objectName: "managementEditField"
                    x: prefixText.visible ? prefixText.x + prefixText.width + 2 : 8
                    width: parent.width - x - 8
                    anchors.verticalCenter: parent.verticalCenter
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                    wrapMode: root.multiLine ? TextEdit.Wrap : TextEdit.NoWrap
                    background: null
                    onTextChanged: root.edited(text)
                    Keys.onReturnPressed: event => {
                        if (root.multiLine && (event.modifiers & Qt.ShiftModifier)) {
                            event.accepted = false
                            return
                        }
                        save.tapped()
                    }
                    Keys.onEnterPressed: save.tapped()
                }
            }
            Text {
                objectName: "managementEditNote"
                width: parent.width
                visible: text !== ""
                // The length beyond the limit says so before anything is sent.
                text: field.length > root.maximumLength
                      ? L10n.Strings.tr("groupManagementTextTooLong", {value1: root.maximumLength})
                      : root.note
                font: AppTextStyle.live.footnoteFont()
                color: field.length > root.maximumLength ? AppTheme.tagRed : AppColors.textSecondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            DialogAction {
                id: save
                objectName: "managementEditSave"
                width: parent.width
                label: L10n.Strings.tr(root.saveKey)
                primary: true
                onTapped: { root.close(); root.saved(field.text) }
            }
            DialogAction {
                objectName: "managementEditCancel"
                width: parent.width
                label: L10n.Strings.tr("countryPickerCancel")
                onTapped: root.close()
            }
        }
    }
}
