import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// The global search: a query field, seven tabs and the selected tab's results, searched
// anew on every change. Opening a result reports the chat (and the message).
FocusScope {
    id: root
    property bool showBack: true
    property StackView navigator: StackView.view
    // The client searched (the chat list's); none keeps the shared one.
    property QtObject client: null
    property GlobalSearchModel model: GlobalSearchModel { client: root.client }
    property int highlight: -1
    signal chatActivated(var chatId)
    signal messageActivated(var chatId, var messageId)

    readonly property string queryText: field.text

    Component.onCompleted: model.search("", GlobalSearchModel.Chats)
    Timer {
        interval: 250
        running: true
        onTriggered: field.forceActiveFocus()
    }
    Connections {
        target: root.model
        function onChanged() { root.highlight = root.model.clampedHighlight(root.highlight, root.model.results.count) }
        function onChatOpened(chatId, title) { root.chatActivated(chatId) }
        function onMessageOpened(chatId, messageId, title) { root.messageActivated(chatId, messageId) }
    }

    function clearQuery() {
        field.text = ""
    }
    // A StackView never pops its last page: as the only one it is cleared.
    function close() {
        if (!root.navigator)
            return
        if (root.navigator.depth > 1)
            root.navigator.pop()
        else
            root.navigator.clear()
    }

    Keys.onEscapePressed: field.text.length > 0 ? clearQuery() : close()
    Keys.onUpPressed: highlight = root.model.movedHighlight(highlight, -1, model.results.count)
    Keys.onDownPressed: highlight = root.model.movedHighlight(highlight, 1, model.results.count)
    Keys.onReturnPressed: if (highlight >= 0 && highlight < model.results.count) model.open(highlight)
    Keys.onEnterPressed: if (highlight >= 0 && highlight < model.results.count) model.open(highlight)

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    Rectangle {
        id: header
        width: parent.width
        height: 52 + 44
        color: AppColors.header
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }
        Item {
            id: queryRow
            width: parent.width
            height: 52
            Item {
                id: back
                visible: root.showBack
                x: 6
                width: visible ? 36 : 0
                height: 52
                ChatListIcon {
                    anchors.centerIn: parent
                    icon: "back"
                    size: 22
                    color: AppTheme.brand
                }
                TapHandler {
                    onTapped: root.close()
                }
            }
            Rectangle {
                anchors.left: back.right
                anchors.leftMargin: root.showBack ? 4 : 16
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                height: 34
                radius: 17
                color: AppColors.fill
                ChatListIcon {
                    id: lens
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    size: 16
                    color: AppColors.textTertiary
                }
                TextInput {
                    id: field
                    objectName: "searchField"
                    anchors.left: lens.right
                    anchors.leftMargin: 6
                    anchors.right: clear.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 15
                    color: AppColors.textPrimary
                    clip: true
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextChanged: {
                        root.highlight = -1
                        root.model.search(text, root.model.tab)
                    }
                    Keys.onEscapePressed: event => { event.accepted = false }
                    Keys.onUpPressed: event => { event.accepted = false }
                    Keys.onDownPressed: event => { event.accepted = false }
                    Keys.onReturnPressed: event => { event.accepted = false }
                    Text {
                        anchors.fill: parent
                        visible: field.text.length === 0
                        textFormat: Text.PlainText
                        text: L10n.Strings.tr("topicChatSearch")
                        font: field.font
                        color: AppColors.textTertiary
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Item {
                    id: clear
                    objectName: "searchClear"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text.length > 0
                    width: visible ? 24 : 0
                    height: 24
                    ChatListIcon {
                        anchors.centerIn: parent
                        icon: "close"
                        size: 14
                        color: AppColors.textTertiary
                    }
                    TapHandler {
                        onTapped: root.clearQuery()
                    }
                }
            }
        }
        ListView {
            id: tabs
            objectName: "searchTabs"
            anchors.top: queryRow.bottom
            width: parent.width
            height: 44
            orientation: ListView.Horizontal
            leftMargin: 8
            rightMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            model: root.model.tabLabels
            delegate: Item {
                id: tabButton
                required property int index
                required property string modelData
                readonly property bool current: root.model.tab === index
                objectName: "searchTab"
                width: label.implicitWidth + 24
                height: 44
                Text {
                    id: label
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: tabButton.modelData
                    font.pixelSize: 15
                    font.weight: tabButton.current ? Font.Bold : Font.Medium
                    color: tabButton.current ? AppTheme.brand : AppColors.textSecondary
                    Behavior on color { ColorAnimation { duration: 160 } }
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 4
                    width: 18
                    height: 3
                    radius: 1.5
                    color: AppTheme.brand
                    opacity: tabButton.current ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 160 } }
                }
                TapHandler {
                    onTapped: {
                        if (tabButton.current)
                            return
                        root.highlight = -1
                        root.model.search(field.text, tabButton.index)
                    }
                }
            }
        }
    }

    Item {
        id: area
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        readonly property string mode: root.model.resultsState

        EmptyState {
            objectName: "searchEmpty"
            anchors.centerIn: parent
            width: parent.width
            visible: area.mode === "placeholder" || area.mode === "empty"
            compact: true
            icon: "search"
            message: area.mode === "placeholder" ? "chatsSearchPlaceholder" : "chatsSearchNoResults"
        }
        BusyIndicator {
            anchors.centerIn: parent
            width: 22
            height: 22
            visible: area.mode === "loading"
            running: visible && WindowScene.seen
        }
        ListView {
            id: results
            objectName: "searchResults"
            anchors.fill: parent
            visible: area.mode === "results"
            clip: true
            reuseItems: true
            model: root.model.results
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: DesktopScrollBar {}
            onMovementStarted: field.focus = false
            delegate: Item {
                id: hitRow
                required property int index
                required property string kind
                required property string title
                required property string subtitle
                required property string dateLabel
                required property var avatarFileId
                required property var thumbnailFileId
                required property string icon
                required property color tint
                required property bool isVideo
                required property var chatRow
                objectName: "searchHit"
                width: ListView.view.width
                height: kind === "chat" ? 66 : 66

                Rectangle {
                    anchors.fill: parent
                    color: hitRow.index === root.highlight ? ChatRowStyle.withAlpha(AppColors.accent, 0.10)
                         : hitHover.hovered ? ChatRowStyle.withAlpha(AppColors.accent, 0.14) : "transparent"
                }
                HoverHandler {
                    id: hitHover
                }
                TapHandler {
                    onTapped: root.model.open(hitRow.index)
                }
                Loader {
                    anchors.fill: parent
                    active: hitRow.kind === "chat"
                    sourceComponent: ChatRow {
                        row: hitRow.chatRow
                    }
                }
                Item {
                    id: plainHit
                    anchors.fill: parent
                    visible: hitRow.kind !== "chat"
                    readonly property color kindTint: hitRow.tint.valid ? hitRow.tint : AppTheme.brand
                    Item {
                        id: thumb
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 54
                        height: 54
                        PhotoAvatar {
                            visible: hitRow.kind === "user"
                            anchors.fill: parent
                            size: 54
                            name: hitRow.title
                            fileId: hitRow.avatarFileId || 0
                        }
                        Rectangle {
                            objectName: "hitTile"
                            visible: hitRow.kind === "message" && !hitRow.thumbnailFileId && !hitRow.avatarFileId
                            anchors.fill: parent
                            radius: 10
                            color: ChatRowStyle.withAlpha(plainHit.kindTint, 0.14)
                            ChatListIcon {
                                anchors.centerIn: parent
                                icon: hitRow.icon
                                size: 24
                                color: plainHit.kindTint
                            }
                        }
                        PhotoAvatar {
                            visible: hitRow.kind === "message" && (hitRow.thumbnailFileId || hitRow.avatarFileId)
                            anchors.fill: parent
                            size: 54
                            rounded: true
                            name: hitRow.title
                            fileId: hitRow.thumbnailFileId || hitRow.avatarFileId || 0
                        }
                        Rectangle {
                            visible: hitRow.isVideo
                            anchors.centerIn: parent
                            width: 26
                            height: 26
                            radius: 13
                            color: Qt.rgba(0, 0, 0, 0.5)
                            ChatListIcon {
                                anchors.centerIn: parent
                                icon: "play"
                                size: 13
                                filled: true
                                color: "white"
                            }
                        }
                    }
                    Column {
                        anchors.left: thumb.right
                        anchors.leftMargin: 12
                        anchors.right: date.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            objectName: "hitTitle"
                            width: parent.width
                            text: hitRow.title
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: AppColors.textPrimary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "hitSubtitle"
                            width: parent.width
                            text: hitRow.subtitle
                            font.pixelSize: 13
                            color: AppColors.textSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }
                    Text {
                        id: date
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: hitRow.dateLabel
                        font.pixelSize: 13
                        color: AppColors.textTertiary
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 78
                    width: parent.width - 78
                    height: 0.5
                    color: AppColors.separator
                }
            }
        }
    }
}
