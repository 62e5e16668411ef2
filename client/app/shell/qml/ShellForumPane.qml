import QtQuick
import QtQuick.Controls
import Vesk.App.Shell
import Vesk.Theme
import Vesk.Components
import Vesk.Channels.Forum
import Vesk.L10n as L10n

// A forum in the split window's Messages pane. Chat mode: its conversation, with a switcher
// under the header between the messages and all topics. Topics mode: its post feed, whose
// conversation control comes back to chat mode. A new pane starts in chat mode.
Item {
    id: pane
    objectName: "forumSplitPane"
    property var chatId: 0
    property string title: ""
    property string lastMessageText: ""
    property StackView navigator: null
    property Item shell: null
    property OpenerRegistry openers: null
    property TabBarVisibility tabBar: null
    // The window is split: no back button, the taller header.
    property bool split: true
    readonly property color background: AppColors.background
    readonly property alias paneState: paneState
    // A feed was made; the shell wires what it opens.
    signal feedMade(Item feed)

    ForumSplitPaneState {
        id: paneState
        chatId: pane.chatId
    }

    Loader {
        anchors.fill: parent
        focus: true
        active: paneState.mode === ForumSplitPaneState.Chat
        sourceComponent: ShellChatPage {
            chatId: pane.chatId
            title: pane.title
            navigator: pane.navigator
            shell: pane.shell
            openers: pane.openers
            showBack: !pane.split
            headerHeight: pane.split ? 60 : 48
            headerBorder: true
            headerAccessory: switcher
            topicModeHandler: topicId => paneState.showChannelMode(topicId)
        }
    }

    // One feed per key: another topic makes a fresh one.
    Repeater {
        model: paneState.mode === ForumSplitPaneState.Topics ? [paneState.feedKey] : []
        delegate: TopicChatView {
            width: pane.width
            height: pane.height
            chatId: pane.chatId
            title: pane.title
            lastMessageText: pane.lastMessageText
            initialTopicId: paneState.topicId
            showBack: !pane.split
            headerHeight: pane.split ? 60 : 48
            headerColor: pane.background
            navigator: pane.navigator
            tabBar: pane.tabBar
            closeHandler: () => paneState.showChatMode()
            Component.onCompleted: pane.feedMade(this)
        }
    }

    Component {
        id: switcher
        Item {
            Rectangle {
                objectName: "forumPaneSwitcher"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: switcherRow.width
                height: 32
                radius: 16
                color: AppColors.glass
                Row {
                    id: switcherRow
                    ForumPaneTabButton {
                        objectName: "forumPaneMessagesTab"
                        glyph: "messages"
                        solid: true
                        label: L10n.Strings.tr("tabMessages")
                        selected: paneState.mode === ForumSplitPaneState.Chat
                        onTapped: paneState.showChatMode()
                    }
                    ForumPaneTabButton {
                        objectName: "forumPaneTopicsTab"
                        glyph: "channels"
                        label: L10n.Strings.tr("topicChatAllTopics")
                        selected: paneState.mode === ForumSplitPaneState.Topics
                        onTapped: paneState.showChannelMode(0)
                    }
                }
            }
        }
    }

    component ForumPaneTabButton: DesktopClickable {
        id: button
        property string glyph: ""
        property bool solid: false
        property string label: ""
        property bool selected: false
        readonly property color tint: selected ? "white" : AppColors.textSecondary
        width: content.implicitWidth + 24
        height: 32
        radius: 16
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: button.selected ? AppTheme.brand : "transparent"
            Behavior on color { ColorAnimation { duration: 180 } }
        }
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            TabIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: button.glyph
                solid: button.solid
                size: 17
                color: button.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: button.tint
                Behavior on color { ColorAnimation { duration: 180 } }
            }
        }
    }
}
