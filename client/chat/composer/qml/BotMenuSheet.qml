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
    background: Rectangle {
        color: AppColors.card
        radius: 20
    }
    contentItem: ListView {
        objectName: "botMenuList"
        implicitHeight: Math.min(contentHeight, 420)
        clip: true
        model: root.attachments.botMenuRows
        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            objectName: "botMenuRow"
            width: ListView.view.width
            height: subtitle.visible ? 56 : 44
            contentItem: Row {
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.kind === "webApp" ? "🌐" : "/"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: AppTheme.brand
                    width: 24
                    horizontalAlignment: Text.AlignHCenter
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 60
                    Text {
                        width: parent.width
                        text: row.modelData.title
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        color: AppColors.textPrimary
                    }
                    Text {
                        id: subtitle
                        width: parent.width
                        visible: text.length > 0
                        text: row.modelData.subtitle
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: AppColors.textSecondary
                    }
                }
            }
            onClicked: root.attachments.chooseBotMenuRow(index)
            InsetDivider {
                anchors.bottom: parent.bottom
                width: parent.width
                indent: 48
                visible: row.index < root.attachments.botMenuRows.length - 1
            }
        }
    }
}
