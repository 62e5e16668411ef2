import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The members of a group or channel: a header with the count, then up to three rows of
// member tiles and the invite and remove tiles the user's rights allow.
FrostedCard {
    id: root
    objectName: "chatInfoMemberCard"
    required property ChatInfoViewModel model
    signal openMembers()
    signal openAddMembers()

    readonly property int columns: root.model.columnsFor(grid.width)
    readonly property int tileCount: {
        root.model.canInviteUsers
        root.model.canRestrictMembers
        return root.model.memberTileCount(root.columns)
    }
    implicitHeight: body.implicitHeight

    Column {
        id: body
        width: parent.width
        SettingsRow {
            objectName: "chatInfoMembersHeader"
            label: L10n.Strings.tg("chatInfoGroupMembers")
            detail: root.model.memberCount > 0
                    ? L10n.Strings.tr("topicChatMemberCount", {value1: root.model.memberCount}) : ""
            showChevron: true
            onTapped: root.openMembers()
        }
        Item {
            width: parent.width
            height: grid.height + (grid.height > 0 ? 14 : 0)
            IconGrid {
                id: grid
                objectName: "chatInfoMemberGrid"
                x: 14
                width: parent.width - 28
                columns: root.columns
                runSpacing: 14
                Repeater {
                    id: memberRepeater
                    model: root.model.members
                    delegate: ChatInfoTile {
                        required property int index
                        required property var userId
                        required property string name
                        required property var photoFileId
                        objectName: "chatInfoMemberTile"
                        visible: index < root.tileCount
                        label: name
                        avatarName: name
                        avatarFileId: photoFileId
                        onTapped: root.openMembers()
                    }
                }
                ChatInfoTile {
                    objectName: "chatInfoInviteTile"
                    visible: root.model.canInviteUsers
                    label: L10n.Strings.tr("topicChatInvite")
                    icon: "plus"
                    onTapped: root.openAddMembers()
                }
                ChatInfoTile {
                    objectName: "chatInfoRemoveTile"
                    visible: root.model.canRestrictMembers
                    label: L10n.Strings.tr("chatInfoRemove")
                    icon: "minus"
                    onTapped: root.openMembers()
                }
            }
        }
    }
}
