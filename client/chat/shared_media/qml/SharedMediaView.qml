import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media
import Vesk.Chat.SharedMedia

// What was shared in one chat, or in all chats (chat id 0): the tab strip, the search field
// with the download filter, and the grid or the rows of the selected tab.
Item {
    id: root
    objectName: "sharedMediaView"
    property StackView navigator: null
    property real chatId: 0
    property string title: ""
    property int initialTab: 0
    property string titleKey: "sharedMediaPhotosAndVideos"
    property bool hideTabs: false
    property bool showBack: true
    readonly property alias model: media

    // What the items open; the shell sends them through its openers.
    signal openImages(var viewerArguments)
    signal playVideo(var playerArguments)
    signal openSource(var chatArguments)
    signal openLink(string url)

    readonly property var tabKeys: ["sharedMediaPhotosAndVideos", "topicPostContentFile", "sharedMediaLinks",
                                    "sharedMediaVoice", "sharedMediaVideos", "profileDetailMusic"]

    SharedMediaModel {
        id: media
        chatId: root.chatId
        title: root.title
        initialTab: root.initialTab
        page: root
        onLinkOpenRequested: url => root.openLink(url)
    }
    Component.onCompleted: media.start()

    function openSourceOf(row) {
        const args = media.sourceArguments(row)
        if (args.length > 0)
            root.openSource(args)
    }
    function activate(row, kind) {
        switch (kind) {
        case "tile": {
            const video = media.videoArguments(row)
            if (video.length > 0)
                root.playVideo(video)
            else
                root.openImages(media.photoViewerArguments(row))
            break
        }
        case "video": {
            const video = media.videoArguments(row)
            if (video.length > 0)
                root.playVideo(video)
            break
        }
        case "music":
            if (!media.playMusic(row))
                root.openSourceOf(row)
            break
        case "voice":
            media.toggleVoice(row)
            break
        case "link":
            media.activateLink(row)
            break
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    NavHeader {
        id: header
        objectName: "sharedMediaHeader"
        width: root.width
        z: 2
        title: L10n.Strings.tg(root.titleKey)
        navigator: root.navigator
        autoBack: root.showBack
    }

    Column {
        id: toolbar
        anchors.top: header.bottom
        width: parent.width
        topPadding: 8
        spacing: 8

        Rectangle {
            x: 12
            width: parent.width - 24
            height: 36
            radius: 18
            color: AppColors.fill
            MusicGlyph {
                id: lens
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                glyph: "search"
                size: 16
                color: AppColors.textSecondary
            }
            TextField {
                id: field
                objectName: "sharedMediaSearchField"
                anchors.left: lens.right
                anchors.leftMargin: 4
                anchors.right: clearButton.visible ? clearButton.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                background: null
                placeholderText: media.searchHint
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                color: AppColors.textPrimary
                font.pixelSize: 14
                onTextEdited: media.setSearchText(text)
            }
            MusicMiniButton {
                id: clearButton
                objectName: "sharedMediaSearchClear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 30; height: 30
                visible: field.text.length > 0
                glyph: "close"; glyphSize: 14; glyphColor: AppColors.textSecondary
                onClicked: {
                    field.text = ""
                    media.setSearchText("")
                }
            }
        }

        Row {
            objectName: "sharedMediaFilters"
            x: 12
            spacing: 8
            visible: media.showsFileFilter
            Repeater {
                model: ["sharedMediaFilterAll", "sharedMediaFilterDownloaded", "sharedMediaFilterNotDownloaded"]
                delegate: Rectangle {
                    id: chip
                    required property int index
                    required property string modelData
                    readonly property bool on: media.fileFilter === index
                    objectName: "sharedMediaFilter_" + index
                    width: chipText.implicitWidth + 24
                    height: 28
                    radius: 14
                    color: chip.on ? AppTheme.brand : "transparent"
                    border.width: chip.on ? 0 : 0.5
                    border.color: AppColors.separator
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: L10n.Strings.tg(chip.modelData)
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: chip.on ? Font.DemiBold : Font.Normal
                        color: chip.on ? "white" : AppColors.textPrimary
                    }
                    Hoverable {
                        anchors.fill: parent
                        radius: 14
                        onTapped: media.fileFilter = chip.index
                    }
                }
            }
        }

        Row {
            id: tabStrip
            objectName: "sharedMediaTabs"
            visible: !root.hideTabs
            width: parent.width
            height: visible ? 40 : 0
            // Each tab is as wide as its label plus an even share of what is left, so a long
            // label is not cut while short ones have room to spare; too narrow, all shrink.
            readonly property real naturalTotal: {
                let total = 0
                for (let i = 0; i < tabRepeater.count; ++i) {
                    const tab = tabRepeater.itemAt(i)
                    if (tab)
                        total += tab.naturalWidth
                }
                return total
            }
            readonly property real spare: tabRepeater.count > 0 ? (width - naturalTotal) / tabRepeater.count : 0
            Repeater {
                id: tabRepeater
                model: root.tabKeys
                delegate: Item {
                    id: tabItem
                    required property int index
                    required property string modelData
                    readonly property bool selected: media.tab === index
                    readonly property real naturalWidth: Math.ceil(metrics.advanceWidth) + 8
                    objectName: "sharedMediaTab_" + index
                    width: tabStrip.spare >= 0 ? naturalWidth + tabStrip.spare
                                               : naturalWidth * tabStrip.width / Math.max(1, tabStrip.naturalTotal)
                    height: 40
                    // Measured in the selected weight, so that choosing a tab moves nothing.
                    TextMetrics {
                        id: metrics
                        text: label.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        id: label
                        objectName: "sharedMediaTabLabel"
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        anchors.fill: parent
                        anchors.leftMargin: 2
                        anchors.rightMargin: 2
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: L10n.Strings.tg(tabItem.modelData)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: tabItem.selected ? Font.DemiBold : Font.Normal
                        color: tabItem.selected ? AppTheme.brand : AppColors.textSecondary
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        visible: tabItem.selected
                        color: AppTheme.brand
                    }
                    Hoverable {
                        anchors.fill: parent
                        onTapped: media.select(tabItem.index)
                    }
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }
    }

    Item {
        id: body
        anchors.top: toolbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "sharedMediaLoading"
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: media.bodyState === "loading"
        }
        Text {
            objectName: "sharedMediaMessage"
            anchors.centerIn: parent
            visible: media.bodyState === "empty" || media.bodyState === "noMatches"
            text: media.bodyState === "empty" ? L10n.Strings.tr("sharedMediaEmpty") : L10n.Strings.tg("sharedMediaNoMatches")
            textFormat: Text.PlainText
            color: AppColors.textSecondary
            font.pixelSize: 15
        }

        GridView {
            id: grid
            objectName: "sharedMediaGrid"
            readonly property int columns: media.gridColumns(root.Window.window ? root.Window.window.width : root.width)
            anchors.fill: parent
            anchors.margins: 2
            visible: media.tab === SharedMediaModel.PhotosAndVideos && media.bodyState === "items"
            model: visible ? media : null
            clip: true
            cellWidth: Math.floor(width / columns)
            cellHeight: cellWidth
            cacheBuffer: cellHeight * 2
            ScrollBar.vertical: DesktopScrollBar {}
            // The next page is read while the last two screens are still ahead.
            onContentYChanged: if (media.hasMore && !media.loadingMore && contentY + height * 3 > contentHeight) media.loadMore()
            onAtYEndChanged: if (atYEnd && count > 0) media.loadMore()
            delegate: SharedMediaTile {
                width: grid.cellWidth
                height: grid.cellHeight
                onActivated: row => root.activate(row, "tile")
                onMenuRequested: (row, item) => tileMenu.openFor(row, item)
            }
        }

        ListView {
            id: list
            objectName: "sharedMediaList"
            anchors.fill: parent
            visible: media.tab !== SharedMediaModel.PhotosAndVideos && media.bodyState === "items"
            model: visible ? media : null
            clip: true
            ScrollBar.vertical: DesktopScrollBar {}
            onContentYChanged: if (media.hasMore && !media.loadingMore && contentY + height * 3 > contentHeight) media.loadMore()
            onAtYEndChanged: if (atYEnd && count > 0) media.loadMore()
            delegate: SharedMediaRow {
                width: list.width
                voicePlayer: media.voicePlayer
                onActivated: (row, kind) => root.activate(row, kind)
                onMenuRequested: (row, item) => rowMenu.openFor(row, item)
                onPlaylistToggled: row => media.toggleMusicPlaylist(row)
            }
            footer: Item {
                width: list.width
                height: media.loadingMore ? 48 : 0
                Spinner {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: media.loadingMore
                }
            }
        }
    }

    Menu {
        id: rowMenu
        objectName: "sharedMediaRowMenu"
        property int row: -1
        property bool tracked: false
        property bool canDelete: false
        property bool canOpen: false
        function openFor(row, item) {
            const index = media.index(row, 0)
            rowMenu.row = row
            rowMenu.canOpen = media.data(index, SharedMediaModel.CanOpenSourceRole)
            rowMenu.tracked = media.data(index, SharedMediaModel.HasTrackedFileRole)
            rowMenu.canDelete = media.data(index, SharedMediaModel.CanDeleteCacheRole)
            rowMenu.popup(item)
        }
        MenuItem {
            objectName: "sharedMediaOpenOriginal"
            height: 48
            text: L10n.Strings.tr("momentsOpenOriginalMessage")
            enabled: rowMenu.canOpen
            onTriggered: root.openSourceOf(rowMenu.row)
        }
        MenuSeparator {
            visible: rowMenu.tracked
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            id: deleteEntry
            objectName: "sharedMediaDeleteCache"
            visible: rowMenu.tracked
            height: visible ? 48 : 0
            enabled: rowMenu.canDelete
            contentItem: Text {
                text: L10n.Strings.tr("sharedMediaDeleteLocalCache")
                textFormat: Text.PlainText
                leftPadding: deleteEntry.leftPadding
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: deleteEntry.enabled ? "#FF3B30" : AppColors.textSecondary
            }
            onTriggered: media.deleteLocalCache(rowMenu.row)
        }
    }
    Menu {
        id: tileMenu
        objectName: "sharedMediaTileMenu"
        property int row: -1
        property bool canOpen: false
        function openFor(row, item) {
            tileMenu.row = row
            tileMenu.canOpen = media.data(media.index(row, 0), SharedMediaModel.CanOpenSourceRole)
            tileMenu.popup(item)
        }
        MenuItem {
            objectName: "sharedMediaTileOpenOriginal"
            height: 48
            text: L10n.Strings.tr("momentsOpenOriginalMessage")
            enabled: tileMenu.canOpen
            onTriggered: root.openSourceOf(tileMenu.row)
        }
    }
}
