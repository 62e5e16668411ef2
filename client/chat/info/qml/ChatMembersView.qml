import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The members of a group or channel: a search field, then one row a member with its role
// tag, badge and presence. A long press or a secondary click on a row asks to remove it.
Rectangle {
    id: root
    objectName: "chatMembersView"
    property var chatId: 0
    property StackView navigator: null
    readonly property alias model: vm

    color: AppColors.background

    ChatMembersViewModel {
        id: vm
        chatId: root.chatId
        page: root
    }
    Component.onCompleted: vm.load()

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: vm.title
        navigator: root.navigator
    }

    Rectangle {
        id: search
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        // One column, as wide as a page's content at most.
        width: Math.min(parent.width - 24, 720)
        height: 34
        radius: 17
        color: AppColors.fill
        AppIcon {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            icon: "search"
            size: 16
            color: AppColors.textSecondary
        }
        TextInput {
            id: field
            objectName: "chatMembersSearch"
            x: 34
            width: parent.width - 44
            anchors.verticalCenter: parent.verticalCenter
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textPrimary
            clip: true
            onTextEdited: vm.query = text
            Text {
                visible: field.text.length === 0
                text: L10n.Strings.tr("topicChatSearch")
                font: field.font
                color: AppColors.textTertiary
                textFormat: Text.PlainText
            }
        }
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.loading && list.count === 0
    }

    ListView {
        id: list
        objectName: "chatMembersList"
        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 744)
        clip: true
        model: vm.members
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        delegate: DesktopClickable {
            id: row
            required property var userId
            required property string name
            required property var photoFileId
            required property int memberRole
            required property string customTitle
            required property string statusText
            required property bool online
            required property bool removable
            objectName: "chatMembersRow"
            width: list.width
            height: 62
            onLongPressed: vm.removeMember(row.userId)
            onSecondaryTapped: vm.removeMember(row.userId)

            PhotoAvatar {
                id: avatar
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                size: 44
                name: row.name
                fileId: row.photoFileId
                online: row.online
            }
            Column {
                x: 70
                width: parent.width - x - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Row {
                    width: parent.width
                    spacing: 6
                    Text {
                        id: nameText
                        objectName: "chatMembersName"
                        width: Math.min(implicitWidth, parent.width - tag.width - parent.spacing)
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.name
                        font: AppTextStyle.live.bodyLargeFont(500)
                        color: AppColors.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    RoleTag {
                        id: tag
                        objectName: "chatMembersTag"
                        anchors.verticalCenter: parent.verticalCenter
                        role: row.memberRole
                        customLabel: DisplaySettings.showMemberTags ? row.customTitle : ""
                    }
                }
                Text {
                    width: parent.width
                    visible: row.statusText.length > 0
                    text: row.statusText
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }
            InsetDivider {
                anchors.bottom: parent.bottom
                indent: 70
            }
        }
    }
}
