import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.Contacts
import Vesk.L10n as L10n

// Find people: the mode switch, the search field and, while it is blank, the tiles that
// create a group or a channel; otherwise the results of the mode.
Item {
    id: root
    objectName: "findPeopleView"
    property bool showBack: true
    property StackView navigator: null
    readonly property alias model: vm

    signal openProfile(var userId, string name)
    signal openChat(var chatId, string title)
    signal createGroup()
    signal createChannel()

    FindPeopleViewModel {
        id: vm
        page: root
    }

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    NavHeader {
        id: header
        z: 2
        width: parent.width
        title: ""
        navigator: root.navigator
        autoBack: root.showBack
        // The mode switch, centred in the bar.
        Row {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: header.topInset / 2
            Rectangle {
                width: modes.width + 4
                height: 32
                radius: 16
                color: FrostedStyle.opacity(AppColors.textPrimary, 0.06)
                Row {
                    id: modes
                    x: 2
                    y: 2
                    Repeater {
                        model: ["addPeopleFindPeople", "addPeopleFindGroups"]
                        delegate: Rectangle {
                            required property int index
                            required property string modelData
                            objectName: "findPeopleMode" + index
                            width: Math.max(96, label.implicitWidth + 24)
                            height: 28
                            radius: 14
                            color: vm.mode === index ? AppTheme.brand : "transparent"
                            Text {
                                id: label
                                anchors.centerIn: parent
                                text: L10n.Strings.tr(modelData)
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                color: vm.mode === index ? "white" : AppColors.textPrimary
                            }
                            TapHandler {
                                onTapped: vm.mode = index
                            }
                        }
                    }
                }
            }
        }
    }

    // The search field.
    FrostedPill {
        id: searchBar
        x: 14
        y: header.height + 10
        width: parent.width - 28
        height: 36
        radius: 18
        AppIcon {
            id: searchIcon
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: "search"
            size: 16
            color: AppColors.textSecondary
        }
        ContactsTextField {
            objectName: "findPeopleField"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 36
            hint: vm.placeholderKey
            text: vm.query
            fontSize: 15
            onEdited: text => vm.query = text
            Component.onCompleted: input.forceActiveFocus()
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: searchBar.y + searchBar.height + 10

        // Blank field: create a group or a channel.
        FrostedCard {
            objectName: "findPeopleOptions"
            visible: vm.showsOptions
            x: 14
            width: parent.width - 28
            height: tiles.height + 32
            Row {
                id: tiles
                x: 16
                y: 16
                spacing: 8
                Repeater {
                    model: [{key: "chatListCreateGroup", icon: "group"}, {key: "chatListCreateChannel", icon: "channel"}]
                    delegate: DesktopClickable {
                        required property int index
                        required property var modelData
                        objectName: "findPeopleTile" + index
                        width: Math.max(72, (body.width - 28 - 32 - 24) / 4)
                        height: 78
                        radius: 12
                        onTapped: index === 0 ? root.createGroup() : root.createChannel()
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 46
                                height: 46
                                radius: 23
                                color: FrostedStyle.opacity(AppTheme.brand, 0.12)
                                ChatListIcon {
                                    anchors.centerIn: parent
                                    icon: modelData.icon
                                    size: 22
                                    color: AppTheme.brand
                                }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: L10n.Strings.tr(modelData.key)
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: AppColors.textPrimary
                            }
                        }
                    }
                }
            }
        }

        Spinner {
            objectName: "findPeopleSpinner"
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: !vm.showsOptions && vm.showsSpinner
        }
        Text {
            objectName: "findPeopleNoResults"
            anchors.centerIn: parent
            visible: !vm.showsOptions && vm.noResultsKey !== ""
            text: L10n.Strings.tr(vm.noResultsKey)
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: AppColors.textSecondary
        }

        ListView {
            id: results
            objectName: "findPeopleResults"
            anchors.fill: parent
            visible: !vm.showsOptions
            clip: true
            model: vm.mode === 1 ? vm.chats : vm.people
            ScrollBar.vertical: DesktopScrollBar {}
            delegate: PersonRowItem {
                required property int index
                required property var rowId
                required property string name
                required property string subtitle
                required property var photoFileId
                objectName: "findPeopleRow"
                x: 14
                width: results.width - 28
                title: name
                subtitleText: subtitle
                avatarFileId: photoFileId
                squareAvatar: vm.mode === 1 && !DisplaySettings.circularGroupAvatars
                chevron: true
                lastRow: index === results.count - 1
                onTapped: vm.mode === 1 ? root.openChat(rowId, name) : root.openProfile(rowId, name)
            }
        }
    }
}
