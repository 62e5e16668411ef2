import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Channels
import Vesk.L10n as L10n

// The search of the feed's posts: the field, then the hits with the feed's post rows; a hit
// opens its detail.
Item {
    id: root
    objectName: "channelFeedSearchView"
    property StackView navigator: null
    property ChannelFeedSearchModel search: null
    // The feed that opened the page, whose signals reach the openers.
    property var feed: null

    Binding {
        target: root.search
        property: "page"
        value: root
    }
    Binding {
        target: root.search
        property: "mediaWidth"
        value: Math.max(120, root.width - 28)
    }
    // The field takes the keys once the page is in the window, so the first keys typed count.
    Component.onCompleted: Qt.callLater(() => KeyboardFocus.take(field))

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    NavHeader {
        id: header
        z: 2
        width: parent.width
        title: ""
        navigator: root.navigator
        autoBack: true
        FrostedPill {
            anchors.left: parent.left
            anchors.leftMargin: header.leftInset + 48
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: header.topInset / 2
            height: 34
            implicitWidth: 200
            implicitHeight: 34
            radius: 17
            AppIcon {
                id: icon
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                icon: "search"
                size: 16
                color: AppColors.textSecondary
            }
            TextField {
                id: field
                objectName: "feedSearchField"
                anchors.left: icon.right
                anchors.leftMargin: 6
                anchors.right: clear.left
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: L10n.Strings.tr("momentsSearchChannelPosts")
                font.pixelSize: 15
                color: AppColors.textPrimary
                background: null
                inputMethodHints: Qt.ImhNoPredictiveText
                text: root.search.query
                onTextEdited: root.search.query = text
                onAccepted: root.search.runNow()
            }
            DesktopClickable {
                id: clear
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: root.search.query !== ""
                width: visible ? 22 : 0
                height: 22
                radius: 11
                onTapped: root.search.query = ""
                AppIcon {
                    anchors.centerIn: parent
                    icon: "close"
                    size: 14
                    color: AppColors.textSecondary
                }
            }
        }
    }

    Spinner {
        anchors.centerIn: parent
        width: 22
        height: 22
        visible: root.search.bodyState === "spinner"
    }
    Text {
        objectName: "feedSearchMessage"
        anchors.centerIn: parent
        visible: ["noChannels", "none", "idle"].indexOf(root.search.bodyState) >= 0
        text: L10n.Strings.tr(root.search.bodyState === "noChannels" ? "momentsNoSearchableChannels"
                              : root.search.bodyState === "none" ? "momentsNoPostsFound"
                              : "momentsSearchJoinedChannelPosts")
        textFormat: Text.PlainText
        font.pixelSize: 15
        color: AppColors.textSecondary
    }

    ListView {
        id: hits
        objectName: "feedSearchResults"
        anchors.fill: parent
        anchors.topMargin: header.height
        visible: root.search.bodyState === "results"
        clip: true
        model: root.search
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: ChannelPostRow {
            id: row
            list: root.search
            onOpened: {
                if (root.feed)
                    root.feed.openDetailFrom(root, root.search.detailFor(index))
            }
            onLiked: root.search.like(index)
            onForwardRequested: if (root.feed) root.feed.forward(chatId, messageId)
            onMediaTapped: tile => { if (root.feed) root.feed.openMedia(root.search, index, tile) }
            onOriginalRequested: if (root.feed) root.feed.openChat([chatId, channelTitle, messageId])
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                visible: row.index < hits.count - 1
                color: AppColors.separator
            }
        }
    }
}
