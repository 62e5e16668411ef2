import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Auth
import Vesk.Profile
import Vesk.L10n as L10n

// The own profile panel of the side drawer: the signed-in user with the status mark, the
// modules, the accounts, and the settings and night-mode bar. Where an entry leads is the
// shell's: the panel only says which entry was chosen.
Rectangle {
    id: root
    objectName: "profileView"
    property AccountStore accountStore: null
    property AuthManager auth: null
    readonly property alias model: vm
    // The read-later inbox's unread count.
    property int readLaterUnread: 0

    // A module row: "album", "saved", "readLater", "files" or "videos".
    signal openModule(string module)
    signal openMyProfile()
    signal openQrCode()
    signal openEditProfile()
    signal openSettings()
    // The status mark: the present status as decimal text.
    signal openStatusPicker(string statusId)
    signal closeRequested()

    readonly property string personPath: "M 12 12 C 14.2 12 16 10.2 16 8 C 16 5.8 14.2 4 12 4 C 9.8 4 8 5.8 8 8 C 8 10.2 9.8 12 12 12 Z M 4 20 C 4 16.7 7.6 14.5 12 14.5 C 16.4 14.5 20 16.7 20 20"
    readonly property string starPath: "M 12 3 L 14.6 8.8 L 21 9.5 L 16.2 13.8 L 17.6 20 L 12 16.8 L 6.4 20 L 7.8 13.8 L 3 9.5 L 9.4 8.8 Z"
    readonly property bool dark: ThemeController.dark

    color: AppColors.background

    ProfileViewModel {
        id: vm
        accountStore: root.accountStore
        auth: root.auth
        page: root
        hidePhone: DisplaySettings.hideSidebarPhone
    }
    Component.onCompleted: {
        vm.onAppear()
        Qt.callLater(() => vm.refreshAccounts())
    }

    // The banner: the user, the status mark and the buttons.
    Rectangle {
        id: banner
        objectName: "profileBanner"
        width: root.width
        height: 148
        color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, root.dark ? 0.55 : 0.85)

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 14
            spacing: 16
            PathGlyph {
                objectName: "profileOpenProfile"
                width: 22
                height: 22
                color: "white"
                path: root.personPath
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (vm.hasUser && vm.userId > 0) root.openMyProfile()
                }
            }
            AppIcon {
                objectName: "profileOpenQr"
                icon: "qr"
                size: 22
                color: "white"
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.openQrCode()
                }
            }
            AppIcon {
                objectName: "profileClose"
                icon: "close"
                size: 22
                color: "white"
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.closeRequested()
                }
            }
        }

        Rectangle {
            id: avatarRing
            x: 16
            y: 58
            width: 68
            height: 68
            radius: 34
            color: "white"
            PhotoAvatar {
                anchors.centerIn: parent
                size: 64
                name: vm.avatarName
                fileId: vm.photoFileId
                miniThumbnail: vm.photoMiniThumbnail
            }
        }
        Column {
            anchors.left: avatarRing.right
            anchors.leftMargin: 14
            anchors.right: editButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: avatarRing.verticalCenter
            spacing: 4
            Row {
                width: parent.width
                spacing: 6
                Text {
                    id: nameText
                    objectName: "profileName"
                    width: Math.min(implicitWidth, parent.width - (mark.visible ? 30 : 0) - (vip.visible ? vip.width + 6 : 0))
                    textFormat: Text.PlainText
                    text: vm.name
                    color: "white"
                    font.pixelSize: 22
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    id: mark
                    objectName: "profileStatusMark"
                    anchors.verticalCenter: nameText.verticalCenter
                    visible: vm.statusMark !== ProfileViewModel.NoMark
                    width: 24
                    height: 24
                    Loader {
                        anchors.fill: parent
                        active: vm.statusMark === ProfileViewModel.EmojiStatusMark
                        source: "qrc:/qt/qml/Vesk/Chat/Stickers/CustomEmojiView.qml"
                        onLoaded: {
                            item.size = 24
                            item.color = "white"
                            item.customEmojiKey = Qt.binding(() => vm.emojiStatusKey)
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: vm.statusMark === ProfileViewModel.PremiumMark
                        radius: 12
                        color: Qt.rgba(1, 1, 1, 0.18)
                        border.width: 0.5
                        border.color: Qt.rgba(1, 1, 1, 0.55)
                        AppIcon {
                            anchors.centerIn: parent
                            icon: "plus"
                            size: 16
                            color: "white"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.openStatusPicker(vm.emojiStatusKey || "0")
                    }
                }
                Rectangle {
                    id: vip
                    objectName: "profileVipBadge"
                    anchors.verticalCenter: nameText.verticalCenter
                    visible: vm.isPremium
                    width: vipRow.implicitWidth + 10
                    height: 18
                    radius: 6
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#F7D774" }
                        GradientStop { position: 1; color: "#E2A93B" }
                    }
                    Row {
                        id: vipRow
                        anchors.centerIn: parent
                        spacing: 2
                        PathGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            filled: true
                            color: "#5A3A0A"
                            path: root.starPath
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: L10n.Strings.tr("vipBadgeLabel")
                            color: "#5A3A0A"
                            font.pixelSize: 11
                            font.weight: Font.ExtraBold
                        }
                    }
                }
            }
            Text {
                objectName: "profileSubtitle"
                width: parent.width
                visible: text !== ""
                textFormat: Text.PlainText
                text: vm.subtitle
                color: Qt.rgba(1, 1, 1, 0.85)
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        AppIcon {
            id: editButton
            objectName: "profileEdit"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: avatarRing.verticalCenter
            icon: "pencil"
            size: 22
            color: "white"
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.openEditProfile()
            }
        }
    }

    Flickable {
        id: list
        anchors.top: banner.bottom
        anchors.topMargin: 10
        anchors.bottom: bottomBar.top
        width: root.width
        contentHeight: cards.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: cards
            x: 12
            width: list.width - 24
            spacing: 12

            Rectangle {
                objectName: "profileModules"
                width: parent.width
                height: modules.implicitHeight
                radius: 16
                color: AppColors.surface
                border.width: 0.5
                border.color: AppColors.separator
                Column {
                    id: modules
                    width: parent.width
                    ProfileModuleRow {
                        objectName: "moduleAlbum"
                        glyph: "M 4 5 H 20 V 19 H 4 Z M 4 16 L 9 11 L 13 15 L 16 12 L 20 16"
                        glyphColor: "#34A853"
                        label: L10n.Strings.tr("chatInfoAlbum")
                        onActivated: root.openModule("album")
                    }
                    ProfileModuleRow {
                        objectName: "moduleSaved"
                        glyph: "M 6 3 H 18 V 21 L 12 16.5 L 6 21 Z"
                        glyphColor: AppTheme.brand
                        label: L10n.Strings.tr("savedMessagesTitle")
                        onActivated: root.openModule("saved")
                    }
                    ProfileModuleRow {
                        objectName: "moduleReadLater"
                        glyph: "M 12 3 C 7 3 3 7 3 12 C 3 17 7 21 12 21 C 17 21 21 17 21 12 C 21 7 17 3 12 3 Z M 12 7 V 12 L 15 14"
                        glyphColor: "#F29D38"
                        label: L10n.Strings.tr("readLaterTitle")
                        badge: vm.badgeText(root.readLaterUnread)
                        onActivated: root.openModule("readLater")
                    }
                    ProfileModuleRow {
                        objectName: "moduleFiles"
                        glyph: "M 6 3 H 14 L 19 8 V 21 H 6 Z M 14 3 V 8 H 19"
                        glyphColor: "#7E57C2"
                        label: L10n.Strings.tg("topicPostContentFile")
                        onActivated: root.openModule("files")
                    }
                    ProfileModuleRow {
                        objectName: "moduleVideos"
                        glyph: "M 3 6 H 15 V 18 H 3 Z M 15 10 L 21 7 V 17 L 15 14"
                        glyphColor: "#E53935"
                        label: L10n.Strings.tg("sharedMediaVideos")
                        onActivated: root.openModule("videos")
                    }
                }
            }

            Rectangle {
                objectName: "profileAccounts"
                visible: vm.showsAccounts
                width: parent.width
                height: accounts.implicitHeight
                radius: 16
                color: AppColors.surface
                border.width: 0.5
                border.color: AppColors.separator
                Column {
                    id: accounts
                    width: parent.width
                    Repeater {
                        model: root.accountStore ? root.accountStore.accounts : null
                        delegate: Column {
                            id: entry
                            required property int slot
                            required property string name
                            required property string phone
                            required property string photoPath
                            required property int unreadChatCount
                            required property int unreadMessageCount
                            width: accounts.width
                            ProfileAccountRow {
                                objectName: "accountRow" + entry.slot
                                name: entry.name
                                phone: DisplaySettings.hideSidebarPhone ? "" : entry.phone
                                photoPath: entry.photoPath
                                unread: DisplaySettings.unreadBadgeMode === UnreadBadgeMode.Chats
                                        ? entry.unreadChatCount : entry.unreadMessageCount
                                active: root.accountStore && entry.slot === root.accountStore.activeSlot
                                onTapped: vm.switchAccount(entry.slot)
                                onRemoveRequested: accountMenu.openFor(entry.slot)
                            }
                            InsetDivider {
                                width: parent.width
                                indent: 64
                            }
                        }
                    }
                    Item {
                        objectName: "accountAdd"
                        width: parent.width
                        height: 54
                        Rectangle {
                            id: addCircle
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            height: 36
                            radius: 18
                            color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.12)
                            AppIcon {
                                anchors.centerIn: parent
                                icon: "plus"
                                size: 18
                                color: AppTheme.brand
                            }
                        }
                        Text {
                            anchors.left: addCircle.right
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: L10n.Strings.tr("profileAddAccount")
                            font.pixelSize: 15
                            color: AppTheme.brand
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: vm.addAccount()
                        }
                    }
                }
            }
        }
    }

    // Remove or log out: each asks first.
    Menu {
        id: accountMenu
        property int slot: -1
        function openFor(slot) {
            accountMenu.slot = slot
            accountMenu.popup()
        }
        MenuItem {
            objectName: "accountRemove"
            text: L10n.Strings.tr("chatInfoRemove")
            onTriggered: vm.confirmRemoveAccount(accountMenu.slot)
        }
        MenuItem {
            objectName: "accountLogOut"
            text: L10n.Strings.tr("settingsLogOut")
            onTriggered: vm.confirmLogOutAccount(accountMenu.slot)
        }
    }

    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: root.width
        height: 74
        color: AppColors.bottomBar
        Rectangle {
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 24
            ProfileBarItem {
                objectName: "profileSettings"
                glyph: "M 12 9 C 13.7 9 15 10.3 15 12 C 15 13.7 13.7 15 12 15 C 10.3 15 9 13.7 9 12 C 9 10.3 10.3 9 12 9 Z M 12 2 V 5 M 12 19 V 22 M 2 12 H 5 M 19 12 H 22 M 4.9 4.9 L 7 7 M 17 17 L 19.1 19.1 M 4.9 19.1 L 7 17 M 17 7 L 19.1 4.9"
                label: L10n.Strings.tr("profileSettings")
                onActivated: root.openSettings()
            }
            ProfileBarItem {
                objectName: "profileNightMode"
                glyph: root.dark
                       ? "M 12 8 C 14.2 8 16 9.8 16 12 C 16 14.2 14.2 16 12 16 C 9.8 16 8 14.2 8 12 C 8 9.8 9.8 8 12 8 Z M 12 2 V 4 M 12 20 V 22 M 2 12 H 4 M 20 12 H 22 M 4.9 4.9 L 6.3 6.3 M 17.7 17.7 L 19.1 19.1 M 4.9 19.1 L 6.3 17.7 M 17.7 6.3 L 19.1 4.9"
                       : "M 20 14.5 C 18.9 15 17.7 15.2 16.5 15.2 C 12 15.2 8.8 12 8.8 7.5 C 8.8 6.3 9 5.1 9.5 4 C 6.2 5.3 4 8.5 4 12 C 4 16.4 7.6 20 12 20 C 15.5 20 18.7 17.8 20 14.5 Z"
                label: L10n.Strings.tr(root.dark ? "profileDayMode" : "profileNightMode")
                onActivated: ThemeController.mode = root.dark ? AppearanceMode.Light : AppearanceMode.Dark
            }
        }
    }
}
