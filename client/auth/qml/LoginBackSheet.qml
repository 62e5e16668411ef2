import QtQuick
import Vesk.Auth
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The action sheet of the back button: re-enter the number, go back to the account being
// left, or switch account; Cancel only closes it.
Popup {
    focus: true
    id: sheet
    objectName: "backSheet"
    required property LoginViewModel model

    parent: Overlay.overlay
    modal: true
    width: Math.min(parent ? parent.width - 32 : 360, 360)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 16 : 0
    padding: 8
    background: Rectangle {
        PopupPressGuard {}
        radius: 18
        color: AppColors.card
    }

    contentItem: ColumnLayout {
        spacing: 2
        Repeater {
            model: sheet.model.backOptions
            delegate: ItemDelegate {
                required property var modelData
                objectName: "backOption_" + modelData.action
                Layout.fillWidth: true
                text: L10n.Strings.tr(modelData.key, modelData.args)
                onClicked: {
                    sheet.close()
                    sheet.model.chooseBackOption(modelData.action)
                }
            }
        }
        ItemDelegate {
            objectName: "backOptionCancel"
            Layout.fillWidth: true
            text: L10n.Strings.tr("countryPickerCancel")
            font.weight: Font.DemiBold
            onClicked: sheet.close()
        }
    }
}
