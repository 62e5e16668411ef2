import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The user's chat folders with a switch each for one chat, and a new folder holding it.
Item {
    id: root
    objectName: "chatFoldersView"
    property var chatId: 0
    property StackView navigator: null
    readonly property alias model: vm

    FolderMembershipViewModel {
        id: vm
        chatId: root.chatId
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
        title: "chatInfoChatFolders"
        navigator: root.navigator
        trailing: Hoverable {
            objectName: "chatFoldersCreate"
            implicitWidth: 36
            implicitHeight: 36
            enabled: !vm.loading
            opacity: enabled ? 1 : 0.45
            onTapped: nameEditor.edit("")
            AppIcon {
                anchors.centerIn: parent
                icon: "plus"
                size: 20
                color: AppTheme.brand
            }
        }
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.loading
    }
    Text {
        objectName: "chatFoldersError"
        visible: !vm.loading && vm.error !== ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        horizontalAlignment: Text.AlignHCenter
        text: vm.error
        font: AppTextStyle.live.bodyFont()
        color: AppColors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Column {
        objectName: "chatFoldersEmpty"
        visible: !vm.loading && vm.error === "" && rows.count === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 14
        EmptyState {
            width: parent.width
            height: 120
            icon: "box"
            message: L10n.Strings.tr("chatInfoNoFolders")
        }
        TonalButton {
            objectName: "chatFoldersNewFolder"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("chatInfoNewFolder")
            onClicked: nameEditor.edit("")
        }
    }

    Flickable {
        id: list
        objectName: "chatFoldersList"
        visible: !vm.loading && vm.error === "" && rows.count > 0
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: content.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: content
            y: 16
            width: Math.min(list.width - 32, 720)
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            spacing: 10
            SettingsCard {
                width: parent.width
                Repeater {
                    id: rows
                    model: vm.folders
                    delegate: Column {
                        id: folder
                        required property int index
                        required property int folderId
                        required property string title
                        required property bool included
                        required property bool editable
                        required property bool busy
                        width: parent ? parent.width : 0
                        InsetDivider { visible: folder.index > 0 }
                        Item {
                            objectName: "chatFolder_" + folder.folderId
                            width: parent.width
                            height: 56
                            Hoverable {
                                anchors.fill: parent
                                enabled: folder.editable && !folder.busy
                                onTapped: vm.toggle(folder.folderId, !folder.included)
                            }
                            AppIcon {
                                id: icon
                                x: 14
                                anchors.verticalCenter: parent.verticalCenter
                                icon: "box"
                                size: 22
                                color: AppTheme.brand
                            }
                            Text {
                                x: icon.x + icon.width + 12
                                width: toggle.x - x - 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: folder.title
                                font: AppTextStyle.live.bodyFont()
                                color: AppColors.textPrimary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                            }
                            Rectangle {
                                id: toggle
                                objectName: "chatFolderSwitch"
                                readonly property bool checked: folder.included
                                visible: !folder.busy
                                opacity: folder.editable ? 1 : 0.45
                                anchors.verticalCenter: parent.verticalCenter
                                x: parent.width - 14 - width
                                width: 51
                                height: 31
                                radius: 15.5
                                color: folder.included ? AppTheme.brand : AppColors.fill
                                border.width: folder.included ? 0 : 0.5
                                border.color: AppColors.separator
                                Rectangle {
                                    width: 27
                                    height: 27
                                    radius: 13.5
                                    y: 2
                                    x: folder.included ? parent.width - width - 2 : 2
                                    color: "white"
                                }
                            }
                            Spinner {
                                visible: folder.busy
                                width: 20
                                height: 20
                                anchors.verticalCenter: parent.verticalCenter
                                x: parent.width - 14 - width - 14
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "chatFoldersRuleNote"
                visible: vm.showsRuleNote
                x: 14
                width: parent.width - 28
                text: L10n.Strings.tr("chatInfoDisableExplicitFolderWarning")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }

    ManagementEditSheet {
        id: nameEditor
        objectName: "chatFoldersNameEditor"
        parent: Overlay.overlay
        titleKey: "chatInfoCreateFolderTitle"
        note: L10n.Strings.tr("chatInfoFolderNameLabel")
        maximumLength: 12
        saveKey: "chatInfoCreate"
        onSaved: text => vm.createFolder(text)
    }
}
