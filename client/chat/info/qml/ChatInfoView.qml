import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The chat information page of one chat: who and what the chat is, its members, the
// entries into the chat's other screens, its switches and the destructive actions. The
// model does the work; the page binds and forwards the entries to its opener.
Item {
    id: root
    objectName: "chatInfoView"
    // What the opener hands over.
    property var chatId: 0
    property string title: ""
    property StackView navigator: null
    readonly property alias model: vm

    // Entries into other screens, answered by the opener.
    signal openQrCode()
    signal openMembers()
    signal openAddMembers()
    signal openChatSearch()
    signal openSummary()
    signal openScheduled()
    signal openFolders()
    signal openSharedMedia(int tab, string titleKey)
    signal openPinned()
    signal openManagement()
    // A private chat's person: the chat's id is the user's.
    signal openProfile()
    // The page closes: back one page, or to the first page of its navigator.
    function close() { if (root.navigator && root.navigator.depth > 1) root.navigator.pop() }
    function closeToRoot() { if (root.navigator) root.navigator.pop(null) }

    ChatInfoViewModel {
        id: vm
        chatId: root.chatId
        title: root.title
        page: root
        onCloseRequested: root.close()
        onRootRequested: root.closeToRoot()
    }
    Component.onCompleted: vm.load()

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "chatInfoTitle"
        navigator: root.navigator
    }

    // A failed first read: the reason and a retry, never another kind of chat's layout.
    Column {
        objectName: "chatInfoError"
        visible: vm.loadState === ChatInfoViewModel.Failed
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 14
        EmptyState {
            width: parent.width
            height: 120
            icon: "alert"
            message: L10n.Strings.tr("chatInfoLoadFailed")
        }
        TonalButton {
            objectName: "chatInfoRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("proxyRescueRetry")
            onClicked: vm.load()
        }
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.loadState === ChatInfoViewModel.Loading
    }

    Flickable {
        id: list
        objectName: "chatInfoList"
        visible: vm.loadState === ChatInfoViewModel.Loaded
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: cards.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: cards
            x: 16
            y: 16
            width: Math.min(list.width - 32, 720)
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            spacing: 14

            ChatInfoTopCard {
                width: parent.width
                model: vm
                onTapped: vm.isGroupOrChannel ? root.openQrCode() : root.openProfile()
            }
            ChatInfoMemberCard {
                width: parent.width
                visible: vm.isGroupOrChannel
                model: vm
                onOpenMembers: root.openMembers()
                onOpenAddMembers: root.openAddMembers()
            }
            ChatInfoRowsCard {
                width: parent.width
                model: vm
                onOpenChatSearch: root.openChatSearch()
                onOpenSummary: root.openSummary()
                onOpenScheduled: root.openScheduled()
                onOpenFolders: root.openFolders()
                onOpenSharedMedia: (tab, titleKey) => root.openSharedMedia(tab, titleKey)
                onOpenManagement: root.openManagement()
            }
            ChatInfoAppsCard {
                width: parent.width
                visible: vm.isGroupOrChannel
                model: vm
                onOpenSharedMedia: (tab, titleKey) => root.openSharedMedia(tab, titleKey)
                onOpenPinned: root.openPinned()
                onOpenSummary: root.openSummary()
            }
            SettingsCard {
                objectName: "chatInfoSwitches"
                width: parent.width
                SettingsSwitchRow {
                    objectName: "chatInfoPinRow"
                    label: "chatInfoPinChat"
                    value: vm.isPinned
                    onToggled: value => vm.setPinned(value)
                }
                InsetDivider {}
                SettingsSwitchRow {
                    objectName: "chatInfoMuteRow"
                    label: "topicChatMuteMessagesToggle"
                    value: vm.isMuted
                    onToggled: value => vm.setMuted(value)
                }
                InsetDivider { visible: archiveRow.visible }
                SettingsSwitchRow {
                    id: archiveRow
                    objectName: "chatInfoArchiveRow"
                    visible: vm.showsArchiveSwitch
                    height: visible ? 52 : 0
                    label: "chatInfoMoveToGroupAssistant"
                    value: vm.isArchived
                    onToggled: value => vm.setArchived(value)
                }
                InsetDivider {}
                SettingsRow {
                    objectName: "chatInfoAutoDeleteRow"
                    label: "chatInfoAutoDeleteMessages"
                    detail: vm.autoDeleteText
                    showChevron: vm.canChangeInfo
                    tappable: vm.canChangeInfo
                    onTapped: autoDelete.open()
                }
            }
            ChatInfoDestructiveCard {
                width: parent.width
                model: vm
            }
        }
    }

    ChatInfoAutoDeleteSheet {
        id: autoDelete
        parent: Overlay.overlay
        onChosen: seconds => vm.setAutoDeleteTime(seconds)
    }
}
