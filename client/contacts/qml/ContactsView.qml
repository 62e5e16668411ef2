import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.Contacts
import Vesk.L10n as L10n

// The Contacts tab: the own avatar, the title and the find-people button, a search pill,
// four segments (friends, groups, channels, bots) and the selected segment's rows. Rows
// open a profile or a chat through the shell.
Item {
    id: root
    objectName: "contactsView"
    // The side drawer the own avatar opens; none shows nothing.
    property DrawerController drawer: null
    property real topInset: 0
    readonly property alias model: vm

    signal openProfile(var userId, string name)
    signal openChat(var chatId, string title)
    signal findPeople()
    // The own avatar was tapped while no drawer is given: the own profile.
    signal profileRequested()

    ContactsViewModel {
        id: vm
    }
    Component.onCompleted: vm.appear()

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    // The header: own avatar, title, find-people button.
    Item {
        id: header
        z: 2
        width: parent.width
        height: 52 + root.topInset
        Item {
            y: root.topInset
            width: parent.width
            height: 52
            DesktopClickable {
                objectName: "contactsMeAvatar"
                x: 14
                width: 34
                height: 34
                radius: 17
                anchors.verticalCenter: parent.verticalCenter
                onTapped: root.drawer ? root.drawer.open() : root.profileRequested()
                PhotoAvatar {
                    anchors.fill: parent
                    size: 34
                    name: vm.meName
                    fileId: vm.mePhotoFileId
                }
            }
            Text {
                anchors.centerIn: parent
                text: L10n.Strings.tg("tabContacts")
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: AppColors.textPrimary
            }
            DesktopClickable {
                objectName: "contactsAddButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                tooltip: L10n.Strings.tr("chatListAddFriendOrGroup")
                onTapped: root.findPeople()
                AppIcon {
                    anchors.centerIn: parent
                    icon: "plus"
                    size: 22
                    color: AppTheme.brand
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "contactsList"
        anchors.fill: parent
        anchors.topMargin: header.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: vm.shownRows && vm.shownRows.count > 0 ? vm.shownRows : null
        ScrollBar.vertical: DesktopScrollBar {}
        readonly property real cardWidth: Math.min(width - 28, 720)
        readonly property real cardX: (width - cardWidth) / 2

        header: Column {
            width: list.width
            spacing: 0
            // Decoration only: it searches nothing.
            Item {
                width: parent.width
                height: 48
                FrostedPill {
                    objectName: "contactsSearchPill"
                    x: list.cardX
                    y: 6
                    width: list.cardWidth
                    height: 36
                    radius: 9
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        AppIcon {
                            icon: "search"
                            size: 16
                            color: AppColors.textSecondary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: L10n.Strings.tg("topicChatSearch")
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            color: AppColors.textSecondary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            ContactsSegmentBar {
                x: list.cardX
                width: list.cardWidth
                segment: vm.segment
                onSelected: index => vm.segment = index
            }
            Item {
                width: parent.width
                height: 10
            }
            // The empty or loading state of the segment.
            Item {
                width: parent.width
                height: visible ? 180 + 24 : 0
                visible: list.count === 0
                FrostedCard {
                    objectName: "contactsStateCard"
                    x: list.cardX
                    width: list.cardWidth
                    height: 180
                    Spinner {
                        objectName: "contactsSpinner"
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        visible: vm.showsSpinner
                    }
                    EmptyState {
                        objectName: "contactsEmptyState"
                        anchors.fill: parent
                        compact: true
                        visible: !vm.showsSpinner
                        icon: vm.shownAreChats ? "chat" : "info"
                        message: L10n.Strings.tg(vm.emptyKey)
                    }
                }
            }
        }
        footer: Item {
            width: list.width
            height: 24
        }

        // The card behind the rows.
        FrostedCard {
            parent: list.contentItem
            visible: list.count > 0
            x: list.cardX
            // Rows start at 0 in the list's content; its header sits above them.
            y: 0
            width: list.cardWidth
            height: list.count * 64
            z: -1
        }

        delegate: PersonRowItem {
            required property int index
            required property var rowId
            required property string name
            required property string subtitle
            required property var photoFileId
            required property bool online
            objectName: "contactsRow"
            x: list.cardX
            width: list.cardWidth
            title: name
            subtitleText: subtitle
            avatarFileId: photoFileId
            showsOnline: online
            squareAvatar: vm.shownAreChats && !DisplaySettings.circularGroupAvatars
            lastRow: index === list.count - 1
            onTapped: vm.shownAreChats ? root.openChat(rowId, name) : root.openProfile(rowId, name)
        }
    }
}
