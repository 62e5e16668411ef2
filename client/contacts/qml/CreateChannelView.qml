import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Contacts
import Vesk.L10n as L10n

// The new-channel wizard's details and type steps; the subscribers step is the contact
// picker the shell shows once the model reaches it.
Item {
    id: root
    objectName: "createChannelView"
    property bool showBack: true
    property StackView navigator: null
    readonly property alias model: vm
    // The channel's conversation opens in place of the wizard.
    signal channelReady(var chatId, string title)
    // The subscribers step: the shell shows the picker and hands the picked ids back.
    signal pickSubscribers()

    CreateChannelViewModel {
        id: vm
        page: root
        onOpenChatRequested: (chatId, title) => root.channelReady(chatId, title)
        onStepChanged: if (vm.step === 2) root.pickSubscribers()
    }

    // Back: closes the details step when it was pushed; on the type step the channel exists
    // and opens instead.
    function goBack() {
        if (vm.busy)
            return
        if (vm.step >= 1)
            vm.openChannel()
        else if (root.navigator && root.navigator.depth > 1)
            root.navigator.pop()
    }
    function applyBack() { header.onBack = root.showBack || vm.step === 1 ? root.goBack : null }
    onShowBackChanged: applyBack()
    Connections {
        target: vm
        function onStepChanged() { root.applyBack() }
    }
    Component.onCompleted: applyBack()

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
        title: vm.step === 0 ? "chatListCreateChannel" : "createChannelSettings"
        autoBack: false
        trailing: HeaderTextButton {
            objectName: "createChannelDone"
            labelKey: "addMembersDone"
            enabled: vm.step === 0 ? vm.canCreate : !vm.busy
            onTapped: vm.step === 0 ? vm.createChannel() : vm.finishTypeStep()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: header.height
        contentHeight: (vm.step === 0 ? details.height : type.height) + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        // Details: photo, name, description.
        Column {
            id: details
            objectName: "createChannelDetails"
            visible: vm.step === 0
            x: (parent.width - width) / 2
            y: 14
            width: Math.min(parent.width - 28, 720)
            spacing: 8
            FrostedCard {
                width: parent.width
                height: Math.max(96, fields.height + 24)
                AvatarButton {
                    objectName: "createChannelPhoto"
                    x: 16
                    y: 16
                    enabled: !vm.busy
                    source: vm.fileUrl(vm.avatarPath)
                    onTapped: vm.pickAvatar()
                }
                Column {
                    id: fields
                    x: 96
                    y: 12
                    width: parent.width - 96 - 16
                    ContactsTextField {
                        objectName: "createChannelName"
                        width: parent.width
                        height: 40
                        hint: "chatListChannelName"
                        fontSize: 17
                        maximumLength: 128
                        enabled: !vm.busy
                        text: vm.name
                        onEdited: text => vm.name = text
                        Component.onCompleted: input.forceActiveFocus()
                    }
                    InsetDivider {
                        width: parent.width
                        indent: 0
                    }
                    ContactsTextField {
                        objectName: "createChannelDescription"
                        width: parent.width
                        multiLine: true
                        height: Math.min(Math.max(implicitHeight, 48), 80)
                        hint: "createChannelDescriptionHint"
                        fontSize: 15
                        maximumLength: 255
                        enabled: !vm.busy
                        text: vm.description
                        onEdited: text => vm.description = text
                    }
                }
            }
            Text {
                x: 16
                width: parent.width - 32
                text: L10n.Strings.tr("createChannelDescription")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: AppColors.textSecondary
            }
        }

        // Type: public with a username, or private with an invite link.
        Column {
            id: type
            objectName: "createChannelType"
            visible: vm.step >= 1
            x: (parent.width - width) / 2
            y: 14
            width: Math.min(parent.width - 28, 720)
            spacing: 8
            FrostedCard {
                width: parent.width
                height: 104
                Column {
                    width: parent.width
                    Repeater {
                        model: [{key: "createChannelPublic", isPublic: true}, {key: "createChannelPrivate", isPublic: false}]
                        delegate: DesktopClickable {
                            id: typeRow
                            required property int index
                            required property var modelData
                            readonly property bool chosen: vm.isPublic === modelData.isPublic
                            objectName: "createChannelTypeRow" + index
                            width: parent.width
                            height: 52
                            radius: 12
                            onTapped: if (!vm.busy) vm.isPublic = modelData.isPublic
                            Rectangle {
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22
                                height: 22
                                radius: 11
                                color: typeRow.chosen ? AppTheme.brand : "transparent"
                                border.width: typeRow.chosen ? 0 : 1.5
                                border.color: AppColors.textTertiary
                                AppIcon {
                                    anchors.centerIn: parent
                                    visible: typeRow.chosen
                                    icon: "check"
                                    size: 14
                                    color: "white"
                                }
                            }
                            Text {
                                x: 52
                                anchors.verticalCenter: parent.verticalCenter
                                text: L10n.Strings.tr(modelData.key)
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                color: AppColors.textPrimary
                            }
                            InsetDivider {
                                visible: index === 0
                                anchors.bottom: parent.bottom
                                width: parent.width
                                indent: 16
                            }
                        }
                    }
                }
            }
            Text {
                x: 16
                width: parent.width - 32
                text: L10n.Strings.tr(vm.isPublic ? "createChannelPublicHint" : "createChannelPrivateHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: AppColors.textSecondary
            }
            // The public link.
            FrostedCard {
                objectName: "createChannelUsernameSection"
                visible: vm.isPublic
                width: parent.width
                height: usernameColumn.height + 24
                Column {
                    id: usernameColumn
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 4
                    Text {
                        text: L10n.Strings.tr("createChannelUsername")
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: AppColors.textSecondary
                    }
                    Row {
                        width: parent.width
                        Text {
                            id: prefix
                            anchors.verticalCenter: parent.verticalCenter
                            text: vm.linkPrefix
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            color: AppColors.textSecondary
                        }
                        ContactsTextField {
                            objectName: "createChannelUsernameField"
                            width: parent.width - prefix.width
                            height: 36
                            hint: "createChannelUsernameHint"
                            maximumLength: 64
                            enabled: !vm.busy
                            text: vm.username
                            onEdited: text => vm.username = text
                        }
                    }
                    Text {
                        objectName: "createChannelUsernameState"
                        visible: vm.usernameState !== ""
                        topPadding: 4
                        text: L10n.Strings.tr(vm.usernameState === "checking" ? "createChannelUsernameChecking"
                                              : vm.usernameState === "available" ? "createChannelUsernameAvailable"
                                              : "createChannelUsernameUnavailable")
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: vm.usernameState === "checking" ? AppColors.textSecondary
                               : vm.usernameState === "available" ? "#34C759" : "#FF3B30"
                    }
                }
            }
            // The private invite link.
            FrostedCard {
                objectName: "createChannelInviteSection"
                visible: !vm.isPublic
                width: parent.width
                height: 76
                DesktopClickable {
                    anchors.fill: parent
                    // The card's height, not its centred text's: that would follow itself.
                    implicitHeight: 76
                    radius: 22
                    enabled: vm.inviteLink !== ""
                    onTapped: vm.copyInviteLink()
                }
                // Beside the tap target, not in it: the target's size follows its content,
                // which cannot be centred in it.
                Column {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        text: L10n.Strings.tr("createChannelInviteLink")
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: AppColors.textSecondary
                    }
                    Text {
                        objectName: "createChannelInviteLinkText"
                        width: parent.width
                        text: vm.inviteLink !== "" ? vm.inviteLink : "…"
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 15
                        color: AppTheme.brand
                    }
                }
            }
        }
    }
}
