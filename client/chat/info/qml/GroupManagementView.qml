import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The management page of a group or channel. The model reads and writes; the page binds,
// opens the editors and forwards its entries to the opener.
Item {
    id: root
    objectName: "groupManagementView"
    property var chatId: 0
    property string title: ""
    property StackView navigator: null
    readonly property alias model: vm

    // Entries into other screens, answered by the opener.
    signal openQrCode()
    signal openMembers()
    signal openAdminLog()

    GroupManagementViewModel {
        id: vm
        chatId: root.chatId
        title: root.title
        page: root
    }
    Component.onCompleted: vm.load()

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "chatInfoManageGroup"
        navigator: root.navigator
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.loading
    }

    Flickable {
        id: list
        objectName: "groupManagementList"
        visible: !vm.loading
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: sections.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: sections
            y: 16
            width: Math.min(list.width - 32, 720)
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            spacing: 18

            FrostedCard {
                objectName: "groupManagementPhotoCard"
                width: parent.width
                implicitHeight: 84
                PhotoAvatar {
                    id: avatar
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 56
                    name: vm.title
                    fileId: vm.photoFileId
                    rounded: !DisplaySettings.circularGroupAvatars
                }
                Text {
                    x: avatar.x + avatar.width + 14
                    width: photoButton.x - x - 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: vm.title
                    font: AppTextStyle.live.bodyLargeFont(600)
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                TonalButton {
                    id: photoButton
                    objectName: "groupManagementPhotoButton"
                    visible: vm.canChangeInfo
                    x: parent.width - width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.Strings.tr("groupManagementSetPhoto")
                    onClicked: photoDialog.open()
                }
            }

            ManagementSection {
                objectName: "groupManagementBasicSection"
                width: parent.width
                caption: "groupManagementBasicSection"
                SettingsRow {
                    objectName: "groupManagementTitleRow"
                    label: "groupManagementGroupName"
                    detail: vm.title
                    showChevron: true
                    onTapped: if (vm.beginEditTitle()) titleEditor.edit(vm.title)
                }
                InsetDivider {}
                SettingsRow {
                    objectName: "groupManagementDescriptionRow"
                    label: "createChannelDescriptionHint"
                    detail: vm.description
                    showChevron: vm.canChangeInfo
                    tappable: vm.canChangeInfo
                    onTapped: descriptionEditor.edit(vm.description)
                }
                InsetDivider { visible: usernameRow.visible }
                SettingsRow {
                    id: usernameRow
                    objectName: "groupManagementUsernameRow"
                    visible: vm.isSupergroup
                    height: visible ? 52 : 0
                    label: "groupManagementPublicUsername"
                    detail: vm.username !== "" ? "@" + vm.username : L10n.Strings.tr("groupManagementNotSet")
                    showChevron: vm.canSetUsername
                    tappable: vm.canSetUsername
                    onTapped: usernameEditor.edit(vm.username)
                }
                InsetDivider {}
                SettingsRow {
                    objectName: "groupManagementQrRow"
                    label: "groupManagementInviteLinkQr"
                    showChevron: true
                    onTapped: root.openQrCode()
                }
            }

            ManagementSection {
                objectName: "groupManagementJoinSection"
                visible: vm.isSupergroup && !vm.isChannel
                width: parent.width
                caption: "groupManagementJoinSection"
                SettingsSwitchRow {
                    objectName: "groupManagementJoinToSendRow"
                    label: "groupManagementJoinBeforePosting"
                    value: vm.joinToSendMessages
                    enabled: vm.canRestrictMembers
                    opacity: enabled ? 1 : 0.45
                    onToggled: value => vm.setJoinToSendMessages(value)
                }
                InsetDivider {}
                SettingsSwitchRow {
                    objectName: "groupManagementJoinByRequestRow"
                    label: "groupManagementAdminApprovalRequired"
                    value: vm.joinByRequest
                    enabled: vm.canRestrictMembers
                    opacity: enabled ? 1 : 0.45
                    onToggled: value => vm.setJoinByRequest(value)
                }
            }

            ManagementSection {
                objectName: "groupManagementMembersSection"
                width: parent.width
                caption: "groupManagementMembersSection"
                SettingsRow {
                    objectName: "groupManagementMembersRow"
                    label: "groupManagementMembers"
                    showChevron: true
                    onTapped: root.openMembers()
                }
                InsetDivider {}
                SettingsRow {
                    objectName: "groupManagementAdminsRow"
                    label: "groupManagementLogAdmin"
                    detail: L10n.Strings.tr(vm.canPromoteMembers ? "groupManagementEditable" : "groupManagementReadOnly")
                    showChevron: true
                    onTapped: root.openMembers()
                }
                InsetDivider { visible: logRow.visible }
                SettingsRow {
                    id: logRow
                    objectName: "groupManagementLogRow"
                    visible: vm.isSupergroup
                    height: visible ? 52 : 0
                    label: "groupManagementLogTitle"
                    showChevron: true
                    onTapped: root.openAdminLog()
                }
            }

            ManagementSection {
                objectName: "groupManagementPermissionsSection"
                visible: !vm.isChannel
                width: parent.width
                caption: "groupManagementPostingPermissions"
                Repeater {
                    model: vm.permissions
                    delegate: Column {
                        id: permission
                        required property int index
                        required property string key
                        required property string label
                        required property bool value
                        width: parent ? parent.width : 0
                        InsetDivider { visible: permission.index > 0 }
                        SettingsSwitchRow {
                            objectName: "permission_" + permission.key
                            label: permission.label
                            value: permission.value
                            enabled: vm.canRestrictMembers
                            opacity: enabled ? 1 : 0.45
                            onToggled: value => vm.setPermission(permission.key, value)
                        }
                    }
                }
            }
        }
    }

    ManagementEditSheet {
        id: titleEditor
        objectName: "groupManagementTitleEditor"
        parent: Overlay.overlay
        titleKey: "groupManagementGroupName"
        maximumLength: 128
        onSaved: text => vm.saveTitle(text)
    }
    ManagementEditSheet {
        id: descriptionEditor
        objectName: "groupManagementDescriptionEditor"
        parent: Overlay.overlay
        titleKey: "createChannelDescriptionHint"
        multiLine: true
        maximumLength: 255
        onSaved: text => vm.saveDescription(text)
    }
    ManagementEditSheet {
        id: usernameEditor
        objectName: "groupManagementUsernameEditor"
        parent: Overlay.overlay
        titleKey: "groupManagementPublicUsername"
        prefix: "@"
        maximumLength: 32
        note: vm.usernameStateText
        onEdited: text => vm.checkUsername(text)
        onSaved: text => vm.saveUsername(text)
    }
    FileDialog {
        id: photoDialog
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp)"]
        onAccepted: vm.setPhoto(selectedFile)
    }
}
