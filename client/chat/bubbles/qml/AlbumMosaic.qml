import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Media
import Vesk.Chat.Bubbles
import Vesk.Chat.Stickers

// One album row: the avatar, the sender's name in groups, the reply quote, then the photos
// and videos as a mosaic with one caption and the meta pill, or, when every message is a
// file or a song, one row a message. Taps go up with the message id they concern.
Item {
    id: root
    // MessageBubbleModel objects, in album order.
    property var bubbles: []
    // A BubbleAlbumLayout.
    property var layout
    // Off while messages are being selected: no menu.
    property bool actionsEnabled: true
    readonly property bool ownSide: album.firstBubble !== null && album.firstBubble.ownSide
    readonly property bool hasAvatar: album.firstBubble !== null && album.firstBubble.showAvatar
    readonly property real mediaWidth: album.mediaMaxWidth(width)
    readonly property real bodyWidth: body.item ? body.item.width : 0
    signal openImage(var messageId)
    signal playVideo(var messageId)
    signal showActions(var messageId, var anchor, string source)
    signal openSenderProfile(var messageId)
    signal mentionSender(var messageId)
    signal jumpToMessage(var messageId)
    signal openLink(string link, string label)
    signal openMentionedProfile(var userId, string name)
    signal sendCommand(string command)

    BubblePalette {
        id: colors
    }
    AlbumPresentation {
        id: album
        bubbles: root.bubbles
    }
    Connections {
        target: album.firstBubble
        function onJumpRequested(messageId) { root.jumpToMessage(messageId) }
    }
    Connections {
        target: album.captionBubble
        function onOpenLinkRequested(link, label) { root.openLink(link, label) }
        function onProfileRequested(userId, name) { root.openMentionedProfile(userId, name) }
        function onCommandRequested(command) { root.sendCommand(command) }
    }

    implicitHeight: column.height + 8
    height: implicitHeight

    function idOf(bubble) { return bubble ? Number(bubble.messageId) : 0 }
    function rectOf(item) {
        const p = item.mapToItem(null, 0, 0)
        return Qt.rect(p.x, p.y, item.width, item.height)
    }
    function openMenu(bubble, item, source) {
        if (root.actionsEnabled && bubble)
            root.showActions(root.idOf(bubble), root.rectOf(item), source)
    }
    // The bubble's own menu, for a press outside the part that has one of its own.
    function openBubbleMenu(box, handler, inner) {
        const p = inner.mapFromItem(box, handler.point.position)
        if (!inner.contains(p))
            root.openMenu(album.menuBubble, box, "normal")
    }

    Loader {
        active: root.hasAvatar
        x: root.ownSide ? root.width - 12 - 38 : 12
        y: 4 + column.height - 38
        sourceComponent: PhotoAvatar {
            objectName: "albumAvatar"
            size: 38
            name: album.firstBubble.avatarName
            fileId: album.firstBubble.avatarFileId === "" ? 0 : Number(album.firstBubble.avatarFileId)
            miniThumbnail: album.firstBubble.avatarMiniThumbnail
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (point, button) => button === Qt.RightButton && !root.ownSide
                          ? root.mentionSender(root.idOf(album.firstBubble))
                          : root.openSenderProfile(root.idOf(album.firstBubble))
                onLongPressed: if (!root.ownSide) root.mentionSender(root.idOf(album.firstBubble))
            }
        }
    }

    Column {
        id: column
        x: root.ownSide ? root.width - 12 - (root.hasAvatar ? 46 : 0) - width : 12 + (root.hasAvatar ? 46 : 0)
        y: 4
        width: Math.max(root.bodyWidth, quote.width)

        Text {
            objectName: "albumSenderName"
            visible: !root.ownSide && album.firstBubble !== null && album.firstBubble.showNameLine
            width: root.bodyWidth
            leftPadding: 4
            bottomPadding: 3
            text: album.firstBubble ? album.firstBubble.senderName : ""
            textFormat: Text.PlainText
            color: colors.secondaryText
            font.pixelSize: AppTextStyle.live.pixelSize(12)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Loader {
            id: quote
            active: album.firstBubble !== null && album.firstBubble.hasReply
            visible: active
            anchors.right: root.ownSide ? parent.right : undefined
            // The quote and the gap of 5 under it.
            sourceComponent: Item {
                width: replyQuote.width
                height: replyQuote.height + 5
                BubbleReplyQuote {
                    id: replyQuote
                    bubble: album.firstBubble
                    ownSide: root.ownSide
                    maxWidth: root.mediaWidth
                }
            }
        }
        Loader {
            id: body
            anchors.right: root.ownSide ? parent.right : undefined
            sourceComponent: album.fileGroup ? fileGroup : gallery
        }
    }

    // The meta of the album's last message; a dark pill over pictures.
    Component {
        id: metaPill
        Rectangle {
            property bool onMedia: true
            objectName: "albumMetaPill"
            width: meta.implicitWidth + (onMedia ? 10 : 0)
            height: meta.implicitHeight + (onMedia ? 4 : 0)
            radius: 10
            color: onMedia ? Qt.rgba(0, 0, 0, 0.45) : "transparent"
            BubbleMeta {
                id: meta
                anchors.centerIn: parent
                bubble: album.lastBubble
                metaColor: parent.onMedia ? "white" : root.ownSide ? colors.white(0.72) : colors.incomingMeta
            }
        }
    }

    Component {
        id: gallery
        Rectangle {
            id: galleryBox
            objectName: "albumGallery"
            width: (root.layout ? root.layout.width : 0) + 8
            height: mosaic.height + 8 + (captionLoader.active ? captionLoader.height : 0)
            radius: 8
            color: root.ownSide ? colors.outgoingFill : colors.incomingFill
            border.width: root.ownSide ? 0 : 0.5
            border.color: colors.separator

            TapHandler {
                id: galleryRight
                acceptedButtons: Qt.RightButton
                onTapped: root.openBubbleMenu(galleryBox, galleryRight, mosaic)
            }
            TapHandler {
                id: galleryHold
                onLongPressed: root.openBubbleMenu(galleryBox, galleryHold, mosaic)
            }

            Item {
                id: mosaic
                objectName: "albumMosaic"
                x: 4
                y: 4
                width: root.layout ? root.layout.width : 0
                height: root.layout ? root.layout.height : 0

                Repeater {
                    id: cells
                    model: root.layout ? root.layout.cells : []
                    delegate: Item {
                        id: cell
                        objectName: "albumCell"
                        required property var modelData
                        required property int index
                        readonly property var bubble: root.bubbles[index]
                        // The cell's BubbleMediaPart.
                        readonly property var media: bubble !== undefined && bubble !== null ? bubble.content : null
                        readonly property bool isVideo: media !== null && media.isVideo === true
                        readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                        x: modelData.x
                        y: modelData.y
                        width: modelData.width
                        height: modelData.height
                        Rectangle {
                            anchors.fill: parent
                            radius: 5
                            color: cell.isVideo ? Qt.rgba(0, 0, 0, 0.26) : AppColors.groupedBackground
                        }
                        DecodedFileImage {
                            objectName: "albumPicture"
                            anchors.fill: parent
                            cornerRadius: 5
                            fileId: cell.media && cell.media.imageFileId ? Number(cell.media.imageFileId) : 0
                            thumbnailId: cell.media && cell.media.imageThumbnailId ? Number(cell.media.imageThumbnailId) : 0
                            miniThumbnail: cell.media && cell.media.imageMiniThumbnail ? cell.media.imageMiniThumbnail : ""
                        }
                        Rectangle {
                            objectName: "albumPlayBadge"
                            visible: cell.isVideo
                            anchors.centerIn: parent
                            width: 42
                            height: 42
                            radius: 21
                            color: Qt.rgba(0, 0, 0, 0.45)
                            Text {
                                anchors.centerIn: parent
                                anchors.horizontalCenterOffset: 2
                                text: "▶"
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: AppTextStyle.live.pixelSize(18)
                            }
                        }
                        Rectangle {
                            objectName: "albumMoreCover"
                            visible: album.hiddenCount > 0 && cell.index === cells.count - 1
                            anchors.fill: parent
                            radius: 5
                            color: Qt.rgba(0, 0, 0, 0.45)
                            Text {
                                anchors.centerIn: parent
                                text: "+" + album.hiddenCount
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: AppTextStyle.live.pixelSize(22)
                                font.weight: Font.DemiBold
                            }
                        }
                        TapHandler {
                            onTapped: cell.isVideo ? root.playVideo(root.idOf(cell.bubble)) : root.openImage(root.idOf(cell.bubble))
                            onLongPressed: root.openMenu(album.menuBubble, cell, cell.isVideo ? "video" : "normal")
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: root.openMenu(album.menuBubble, cell, cell.isVideo ? "video" : "normal")
                        }
                    }
                }

                Loader {
                    active: album.lastBubble !== null && album.lastBubble.showMeta
                    x: parent.width - width - 4
                    y: parent.height - height - 4
                    sourceComponent: metaPill
                }
            }

            Loader {
                id: captionLoader
                active: album.caption !== ""
                y: mosaic.y + mosaic.height
                width: mosaic.width
                sourceComponent: Item {
                    width: captionLoader.width
                    height: captionView.height + 12
                    Loader {
                        id: captionView
                        x: 8
                        y: 6
                        sourceComponent: captionContent
                        onLoaded: item.width = Qt.binding(() => captionLoader.width - 16)
                    }
                }
            }
        }
    }

    // The caption: the captioned message's runs with their formatting and links, or its
    // plain text where the message keeps none.
    Component {
        id: captionContent
        Item {
            objectName: "albumCaption"
            readonly property bool rich: album.captionBubble !== null && album.captionBubble.hasText
            readonly property color textColor: root.ownSide ? "white" : colors.primaryText
            height: rich ? richCaption.height : plainCaption.height
            BubbleTextColumn {
                id: richCaption
                visible: parent.rich
                bubble: parent.rich ? album.captionBubble : null
                ownSide: root.ownSide
                maxWidth: parent.width
                fontSize: 15
                lineHeightFactor: 1.25
                textColor: parent.textColor
            }
            Text {
                id: plainCaption
                visible: !parent.rich
                width: parent.width
                text: album.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: parent.textColor
                font.pixelSize: AppTextStyle.live.pixelSize(15)
                lineHeightMode: Text.FixedHeight
                lineHeight: 15 * 1.25
            }
        }
    }

    // Files and songs: one row a message, dividers between them, the caption at the end.
    Component {
        id: fileGroup
        Rectangle {
            id: groupBox
            objectName: "albumFileGroup"
            readonly property color titleColor: root.ownSide ? "white" : colors.primaryText
            readonly property color secondaryColor: root.ownSide ? colors.white(0.72) : colors.secondaryText
            readonly property color dividerColor: root.ownSide ? colors.white(0.22) : colors.separator
            width: Math.min(root.mediaWidth, 280)
            height: rows.height + 16
            radius: 20
            color: root.ownSide ? colors.outgoingFill : colors.incomingFill
            border.width: 0.5
            border.color: root.ownSide ? colors.ownHairline : colors.separator

            TapHandler {
                id: groupRight
                acceptedButtons: Qt.RightButton
                onTapped: root.openBubbleMenu(groupBox, groupRight, fileRows)
            }
            TapHandler {
                id: groupHold
                onLongPressed: root.openBubbleMenu(groupBox, groupHold, fileRows)
            }

            Column {
                id: rows
                x: 10
                y: 8
                width: parent.width - 20

                Column {
                    id: fileRows
                    width: rows.width
                Repeater {
                    model: root.bubbles
                    delegate: Column {
                        id: fileRow
                        required property var modelData
                        required property int index
                        // The bubble's BubbleFileRowPart.
                        readonly property var row: modelData.fileRow
                        readonly property bool last: index === root.bubbles.length - 1
                        readonly property bool carriesPill: last && album.caption === "" && modelData.showMeta
                        width: rows.width

                        Item {
                            width: parent.width
                            visible: fileRow.index > 0
                            height: visible ? 12.5 : 0
                            Rectangle {
                                y: 6
                                width: parent.width
                                height: 0.5
                                color: groupBox.dividerColor
                            }
                        }
                        Item {
                            id: rowBody
                            objectName: "albumFileRow"
                            width: parent.width
                            height: Math.max(doc.active ? doc.height : 0, song.active ? song.height : 0)
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: root.openMenu(fileRow.modelData, rowBody, "normal")
                            }
                            TapHandler {
                                onLongPressed: root.openMenu(fileRow.modelData, rowBody, "normal")
                            }
                            Loader {
                                id: doc
                                active: fileRow.row.hasDocument
                                width: parent.width - (pill.active ? pill.width + 6 : 0)
                                sourceComponent: DocumentFileRow {
                                    id: docRow
                                    width: doc.width
                                    compact: true
                                    titleColor: groupBox.titleColor
                                    subtitleColor: groupBox.secondaryColor
                                    accentColor: root.ownSide ? "white" : AppTheme.brand
                                    glyphFill: root.ownSide ? "white" : AppTheme.brand
                                    glyphInk: root.ownSide ? AppTheme.brand : "white"
                                    rowState: DocumentFileRowState {
                                        fileId: fileRow.row.fileId
                                        fileName: fileRow.row.fileName
                                        fileSize: fileRow.row.fileSize
                                        downloaded: fileRow.row.downloaded
                                        uploading: fileRow.row.uploading
                                        context: docRow
                                    }
                                }
                            }
                            Loader {
                                id: song
                                active: !doc.active
                                width: parent.width - (pill.active ? pill.width + 6 : 0)
                                sourceComponent: Row {
                                    objectName: "albumSongRow"
                                    width: song.width
                                    spacing: 10
                                    Item {
                                        width: 42
                                        height: 42
                                        readonly property real cover: fileRow.row.coverFileId
                                        DecodedFileImage {
                                            anchors.fill: parent
                                            visible: parent.cover !== 0
                                            cornerRadius: 8
                                            fileId: parent.cover
                                        }
                                        Item {
                                            objectName: "albumSongGlyph"
                                            anchors.fill: parent
                                            visible: parent.cover === 0
                                            MediaGlyph {
                                                anchors.centerIn: parent
                                                size: 38
                                                glyph: "document"
                                                color: "#E67E22"
                                            }
                                            Text {
                                                anchors.horizontalCenter: parent.horizontalCenter
                                                anchors.bottom: parent.bottom
                                                anchors.bottomMargin: 8
                                                text: "MP3"
                                                textFormat: Text.PlainText
                                                color: "white"
                                                font.pixelSize: AppTextStyle.live.pixelSize(8)
                                                font.bold: true
                                            }
                                        }
                                    }
                                    Column {
                                        width: parent.width - 52
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 3
                                        Text {
                                            objectName: "albumSongTitle"
                                            width: parent.width
                                            text: fileRow.row.title !== "" ? fileRow.row.title : "—"
                                            textFormat: Text.PlainText
                                            color: groupBox.titleColor
                                            font.pixelSize: AppTextStyle.live.pixelSize(15)
                                            font.weight: Font.Medium
                                            wrapMode: Text.Wrap
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                        }
                                        Text {
                                            readonly property string subtitle: album.songSubtitle(fileRow.index)
                                            visible: subtitle !== ""
                                            width: parent.width
                                            text: subtitle
                                            textFormat: Text.PlainText
                                            color: groupBox.secondaryColor
                                            font.pixelSize: AppTextStyle.live.pixelSize(13)
                                            elide: Text.ElideRight
                                        }
                                    }
                                    TapHandler {
                                        onTapped: fileRow.row.playSong()
                                    }
                                }
                            }
                            Loader {
                                id: pill
                                active: fileRow.carriesPill
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                sourceComponent: metaPill
                                onLoaded: item.onMedia = false
                            }
                        }
                    }
                }

                }

                Loader {
                    active: album.caption !== ""
                    width: rows.width
                    sourceComponent: Column {
                        width: rows.width
                        topPadding: 8
                        spacing: 8
                        Rectangle {
                            width: parent.width
                            height: 0.5
                            color: groupBox.dividerColor
                        }
                        Item {
                            width: parent.width
                            height: Math.max(captionText.height, captionPill.height)
                            Loader {
                                id: captionText
                                sourceComponent: captionContent
                                onLoaded: item.width = Qt.binding(() => parent.width - (captionPill.active ? captionPill.width + 8 : 0))
                            }
                            Loader {
                                id: captionPill
                                active: album.lastBubble !== null && album.lastBubble.showMeta
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                sourceComponent: metaPill
                                onLoaded: item.onMedia = false
                            }
                        }
                    }
                }
            }
        }
    }
}
