import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The auto-delete chooser: four times and a cancel button.
Popup {
    id: root
    objectName: "chatInfoAutoDeleteSheet"
    signal chosen(int seconds)

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 48)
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
            spacing: 8
            Text {
                width: parent.width
                text: L10n.Strings.tr("chatInfoAutoDeleteMessages")
                font: AppTextStyle.live.titleFont(600)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Repeater {
                model: [
                    {key: "chatInfoAutoDeleteOff", seconds: 0},
                    {key: "chatInfoAutoDeleteOneDay", seconds: 86400},
                    {key: "chatInfoAutoDeleteSevenDays", seconds: 604800},
                    {key: "chatInfoAutoDeleteOneMonth", seconds: 2592000}
                ]
                delegate: DialogAction {
                    required property var modelData
                    objectName: "autoDelete_" + modelData.seconds
                    width: column.width
                    label: L10n.Strings.tr(modelData.key)
                    onTapped: { root.close(); root.chosen(modelData.seconds) }
                }
            }
            DialogAction {
                objectName: "autoDeleteCancel"
                width: column.width
                label: L10n.Strings.tr("countryPickerCancel")
                primary: true
                onTapped: root.close()
            }
        }
    }
}
