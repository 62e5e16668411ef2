import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// Clear history and leave, or delete a secret chat: centred red rows.
SettingsCard {
    id: root
    objectName: "chatInfoDestructiveCard"
    required property ChatInfoViewModel model

    component DangerRow: Item {
        id: row
        property string label: ""
        signal tapped()
        width: parent ? parent.width : 320
        height: 52
        Hoverable {
            anchors.fill: parent
            enabled: !root.model.busy
            onTapped: row.tapped()
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 28
            text: L10n.Strings.tr(row.label)
            font: AppTextStyle.live.bodyFont()
            color: AppTheme.tagRed
            opacity: root.model.busy ? 0.5 : 1
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    DangerRow {
        objectName: "chatInfoDeleteSecretRow"
        visible: root.model.isSecret
        height: visible ? 52 : 0
        label: "secretChatDelete"
        onTapped: root.model.deleteSecretChat()
    }
    DangerRow {
        objectName: "chatInfoClearRow"
        visible: !root.model.isSecret
        height: visible ? 52 : 0
        label: "chatInfoClearHistory"
        onTapped: root.model.clearHistory()
    }
    InsetDivider { visible: leaveRow.visible }
    DangerRow {
        id: leaveRow
        objectName: "chatInfoLeaveRow"
        visible: !root.model.isSecret && root.model.isGroupOrChannel && root.model.isMember
        height: visible ? 52 : 0
        label: root.model.isChannel ? "topicChatLeaveChannel" : "chatInfoLeaveGroup"
        onTapped: root.model.leaveChat()
    }
}
