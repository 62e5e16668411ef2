import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A yes-or-no question; the barrier or Escape answers no.
Popup {
    id: root
    required property ConfirmDialogState state

    objectName: "confirmDialog"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 96)
    height: Math.min(surface.implicitHeight, (parent ? parent.height : surface.implicitHeight) - 48)
    onClosed: root.state.dismiss()

    Overlay.modal: Rectangle {
        color: AppColors.barrier
    }

    contentItem: FrostedSurface {
        id: surface
        objectName: "dialogSurface"
        blur: GlassBlur.Thick
        radius: 28
        topPadding: 20
        leftPadding: 20
        rightPadding: 20
        bottomPadding: 16
        showBorder: true
        showShadow: true
        implicitHeight: column.implicitHeight + 36

        Column {
            id: column
            width: parent.width
            Text {
                objectName: "dialogTitle"
                width: parent.width
                text: root.state.title
                font: AppTextStyle.live.titleFont(600)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item {
                width: 1
                height: 8
                visible: root.state.message.length > 0
            }
            Text {
                objectName: "dialogMessage"
                width: parent.width
                visible: root.state.message.length > 0
                text: root.state.message
                font: AppTextStyle.live.footnoteFont()
                lineHeight: 1.35
                color: AppColors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item {
                width: 1
                height: 16
            }
            // Side by side while both labels fit their half, else one above the other.
            Grid {
                id: actions
                readonly property bool stacked: root.state.showCancel
                    && Math.max(cancelAction.labelWidth, confirmAction.labelWidth) > (width - 8) / 2
                width: parent.width
                columns: stacked ? 1 : 2
                spacing: 8
                DialogAction {
                    id: cancelAction
                    objectName: "cancelButton"
                    visible: root.state.showCancel
                    width: actions.stacked ? parent.width : (parent.width - 8) / 2
                    label: root.state.cancelLabel
                    onTapped: { root.state.answer(false); root.close() }
                }
                DialogAction {
                    id: confirmAction
                    objectName: "confirmButton"
                    width: root.state.showCancel && !actions.stacked ? (parent.width - 8) / 2 : parent.width
                    label: root.state.confirmLabel
                    destructive: root.state.destructive
                    primary: !root.state.destructive
                    onTapped: { root.state.answer(true); root.close() }
                }
            }
        }
    }
}
