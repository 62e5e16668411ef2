import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// Stands in for a panel or page that another part of the app provides (voice, location,
// rich text, calls) until it is there.
Rectangle {
    id: root
    required property ComposerAttachments attachments

    implicitHeight: 96
    color: "transparent"
    Text {
        anchors.centerIn: parent
        width: parent.width - 80
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("composerFeatureUnavailable")
        font.pixelSize: AppTextStyle.live.pixelSize(14)
        color: AppColors.textSecondary
    }
    AbstractButton {
        objectName: "featurePlaceholderClose"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        width: 32
        height: 32
        contentItem: Text {
            text: "✕"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: AppColors.textSecondary
        }
        onClicked: root.attachments.closeFeature()
    }
}
