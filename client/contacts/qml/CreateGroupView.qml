import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.Contacts
import Vesk.L10n as L10n

// The last step of a new group: its photo and name, the picked members, and Done.
Item {
    id: root
    objectName: "createGroupView"
    // The picker of the first step, whose ticked contacts are the members.
    property ContactPickerModel picker: null
    property StackView navigator: null
    readonly property alias model: vm
    // The group exists: the shell opens it in place of the creation pages.
    signal groupCreated(var chatId, string title)

    CreateGroupViewModel {
        id: vm
        page: root
        onCreated: (chatId, title) => root.groupCreated(chatId, title)
    }
    onPickerChanged: vm.takeMembers(root.picker)
    Component.onCompleted: vm.takeMembers(root.picker)

    PhotoEditorLauncher {
        model: vm
    }

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    NavHeader {
        id: header
        z: 2
        width: parent.width
        title: "createGroupSetNameTitle"
        autoBack: false
        onBack: function() {
            if (!vm.creating && root.navigator && root.navigator.depth > 1)
                root.navigator.pop()
        }
        trailing: HeaderTextButton {
            objectName: "createGroupDone"
            labelKey: "addMembersDone"
            enabled: !vm.creating
            onTapped: vm.create()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: header.height
        contentHeight: content.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: content
            x: (parent.width - width) / 2
            y: 14
            width: Math.min(parent.width - 28, 720)
            spacing: 18

            FrostedCard {
                width: parent.width
                height: 96
                AvatarButton {
                    objectName: "createGroupPhoto"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !vm.creating
                    source: vm.fileUrl(vm.avatarPath)
                    onTapped: vm.pickAvatar()
                }
                ContactsTextField {
                    objectName: "createGroupName"
                    x: 96
                    width: parent.width - 96 - 16
                    anchors.verticalCenter: parent.verticalCenter
                    hint: "groupManagementGroupName"
                    fontSize: 17
                    maximumLength: 128
                    enabled: !vm.creating
                    text: vm.name
                    onEdited: text => vm.name = text
                    Component.onCompleted: input.forceActiveFocus()
                }
            }

            Column {
                width: parent.width
                spacing: 8
                Text {
                    objectName: "createGroupMembersCaption"
                    x: 16
                    text: L10n.Strings.tr("addMembersDoneWithCount", {value1: vm.members.count})
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: AppColors.textSecondary
                }
                FrostedCard {
                    width: parent.width
                    visible: vm.members.count > 0
                    height: memberColumn.height
                    Column {
                        id: memberColumn
                        width: parent.width
                        Repeater {
                            model: vm.members
                            delegate: Item {
                                required property int index
                                required property string name
                                required property var photoFileId
                                objectName: "createGroupMember"
                                width: memberColumn.width
                                height: 56
                                PhotoAvatar {
                                    id: memberAvatar
                                    x: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    size: 40
                                    name: parent.name
                                    fileId: parent.photoFileId
                                }
                                Text {
                                    anchors.left: memberAvatar.right
                                    anchors.leftMargin: 12
                                    anchors.right: parent.right
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: parent.name
                                    textFormat: Text.PlainText
                                    // Names in any script line up with the others.
                                    horizontalAlignment: Text.AlignLeft
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 16
                                    color: AppColors.textPrimary
                                }
                                InsetDivider {
                                    visible: parent.index < vm.members.count - 1
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    indent: 68
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
