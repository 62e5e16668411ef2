import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Channels.Forum
import Vesk.L10n as L10n

// The settings page of a forum read as a feed: the forum, its members, the messages entry,
// the selected topic's pin and mute switches and the entry that deletes it for everyone.
Item {
    id: root
    objectName: "topicSettingsView"
    property TopicChatViewModel feed: null
    property StackView navigator: null
    readonly property alias model: settings
    signal membersRequested(var chatId)

    TopicSettingsModel {
        id: settings
        feed: root.feed
        page: root
        onCloseRequested: if (root.navigator && root.navigator.currentItem === root) root.navigator.pop()
    }
    Component.onCompleted: settings.start()

    Rectangle {
        anchors.fill: parent
        color: AppColors.groupedBackground
    }

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "topicChatChannelSettings"
        navigator: root.navigator
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: root.width
        contentHeight: content.implicitHeight + 32
        clip: true
        Column {
            id: content
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            Row {
                spacing: 14
                PhotoAvatar {
                    size: 72
                    rounded: true
                    name: settings.title
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "topicSettingsTitle"
                        width: content.width - 90
                        text: settings.title
                        elide: Text.ElideRight
                        font: AppTextStyle.live.bodyFont(600)
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                    Text {
                        text: settings.numberText
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                }
            }

            SettingsCard {
                width: content.width
                SettingsRow {
                    objectName: "topicSettingsMembers"
                    label: "topicChatChannelMembers"
                    detail: settings.membersDetail
                    showChevron: true
                    onTapped: root.membersRequested(root.feed ? root.feed.chatId : 0)
                }
                Row {
                    objectName: "topicSettingsMemberStrip"
                    width: parent.width
                    height: 84
                    Repeater {
                        model: settings.members.concat([{name: L10n.Strings.tr("topicChatInvite"), fileId: 0, invite: true}])
                        delegate: Column {
                            required property var modelData
                            objectName: "topicSettingsMember"
                            width: content.width / Math.max(1, settings.members.length + 1)
                            topPadding: 10
                            spacing: 4
                            Item {
                                width: parent.width
                                height: 42
                                PhotoAvatar {
                                    visible: !modelData.invite
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    size: 42
                                    name: modelData.name
                                    fileId: modelData.fileId
                                }
                                Rectangle {
                                    visible: modelData.invite === true
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 42
                                    height: 42
                                    radius: 21
                                    color: AppColors.fill
                                    Text {
                                        anchors.centerIn: parent
                                        text: "+"
                                        font.pixelSize: 22
                                        color: AppColors.textSecondary
                                        textFormat: Text.PlainText
                                    }
                                }
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData.name
                                elide: Text.ElideRight
                                font: AppTextStyle.live.captionFont()
                                color: AppColors.textSecondary
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }

            SettingsCard {
                width: content.width
                SettingsRow {
                    label: "topicChatMyProfile"
                    showChevron: true
                    tappable: false
                }
            }

            SettingsCard {
                width: content.width
                SettingsRow {
                    objectName: "topicSettingsMessages"
                    label: "topicChatChannelMessages"
                    detail: settings.messagesDetail
                    showChevron: true
                    onTapped: settings.openMessages()
                }
                SettingsSwitchRow {
                    objectName: "topicSettingsPin"
                    label: "topicChatPinToggle"
                    value: settings.pinned
                    onToggled: on => settings.setPinned(on)
                }
                SettingsSwitchRow {
                    objectName: "topicSettingsMute"
                    label: "topicChatMuteMessagesToggle"
                    value: settings.muted
                    onToggled: on => settings.setMuted(on)
                }
            }

            SettingsCard {
                visible: settings.hasTopic
                width: content.width
                Item {
                    objectName: "topicSettingsDelete"
                    width: parent.width
                    height: 48
                    Text {
                        anchors.centerIn: parent
                        text: L10n.Strings.tr("topicChatDeleteTopicForEveryone")
                        font: AppTextStyle.live.bodyFont(500)
                        color: "#FF3B30"
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: settings.deleteTopic()
                    }
                }
            }
        }
    }
}
