import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The send-as picker: one row per identity; the chosen one carries a check mark,
// premium-only ones "Premium".
Popup {
    id: root
    required property ComposerViewModel vm

    parent: Overlay.overlay
    modal: true
    visible: root.vm.senderPickerOpen
    onClosed: root.vm.closeSenderPicker()
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 360
    height: Math.min(list.contentHeight + 16, (parent ? parent.height : 600) * 0.6)
    padding: 8
    background: Rectangle {
        PopupPressGuard {}
        radius: 24
        color: AppColors.card
        border.width: 0.5
        border.color: AppColors.separator
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: root.vm.senderOptions
        delegate: AbstractButton {
            required property var modelData
            required property int index
            objectName: "senderOptionRow"
            width: list.width
            height: 56
            hoverEnabled: true
            background: Rectangle {
                radius: 12
                color: parent.hovered ? AppColors.hover : "transparent"
            }
            contentItem: Item {
                PhotoAvatar {
                    id: avatar
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    size: 36
                    name: parent.parent.modelData.name
                }
                Text {
                    anchors.left: avatar.right
                    anchors.leftMargin: 12
                    anchors.right: trailing.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: parent.parent.modelData.name
                    font.pixelSize: AppTextStyle.live.pixelSize(16)
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                }
                Text {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: parent.parent.modelData.premium ? L10n.Strings.tr("premiumLabel")
                                                          : parent.parent.modelData.selected ? "✓" : ""
                    font.pixelSize: AppTextStyle.live.pixelSize(parent.parent.modelData.premium ? 13 : 18)
                    color: AppTheme.brand
                }
            }
            onClicked: root.vm.chooseSender(index)
            InsetDivider {
                indent: 64
                visible: parent.index > 0
                anchors.top: parent.top
                width: parent.width
            }
        }
    }
}
