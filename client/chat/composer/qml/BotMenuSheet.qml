import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer

// The bot menu: the web app's row first, then one row per command.
Popup {
    id: root
    required property ComposerAttachments attachments

    parent: Overlay.overlay
    modal: true
    visible: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: root.attachments.closeBotMenu()
    width: Math.min(420, parent ? parent.width - 24 : 420)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 12 : 0
    padding: 8
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, AppColors.dark ? 0.5 : 0.2) }
    background: Rectangle {
        PopupPressGuard {}
        color: AppColors.background
        radius: 20
        border.width: 1
        border.color: AppColors.separator
    }
    contentItem: ListView {
        objectName: "botMenuList"
        implicitHeight: Math.min(contentHeight, 420)
        clip: true
        model: root.attachments.botMenuRows
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "botMenuRow"
            width: ListView.view.width
            height: subtitle.visible ? 56 : 44
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: area.pressed ? AppColors.pressed : area.containsMouse ? AppColors.hover : "transparent"
            }
            Text {
                id: glyph
                x: 8
                width: 28
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: row.modelData.kind === "webApp" ? "🌐" : "/"
                font.pixelSize: AppTextStyle.live.pixelSize(18)
                font.weight: Font.DemiBold
                color: AppTheme.brand
            }
            Column {
                anchors.left: glyph.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: row.modelData.title
                    elide: Text.ElideRight
                    font.pixelSize: AppTextStyle.live.pixelSize(15)
                    color: AppColors.textPrimary
                }
                Text {
                    id: subtitle
                    width: parent.width
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    text: row.modelData.subtitle
                    elide: Text.ElideRight
                    font.pixelSize: AppTextStyle.live.pixelSize(12)
                    color: AppColors.textSecondary
                }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.attachments.chooseBotMenuRow(row.index)
            }
            InsetDivider {
                anchors.bottom: parent.bottom
                width: parent.width
                indent: 48
                visible: row.index < root.attachments.botMenuRows.length - 1
            }
        }
    }
}
