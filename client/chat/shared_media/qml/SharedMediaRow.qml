import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// One row of a list tab: a document, a link, a voice note, a video or a track, each with the
// menu button at its end and a hairline below.
Item {
    id: row
    required property int index
    required property string kind
    required property string title
    required property string subtitle
    required property string caption
    required property string sourceLine
    required property real imageFileId
    required property string imageMini
    required property string durationText
    required property real fileId
    required property string fileName
    required property real fileSize
    required property bool completed
    required property bool musicActive
    required property bool inPlaylist
    required property bool hasAudio
    required property real coverFileId
    required property bool voiceCurrent
    required property bool voicePlaying
    required property bool voiceLoading
    required property real voiceProgress
    required property string linkUrl
    required property string downloadLabel
    property VoicePlayer voicePlayer: null
    signal activated(int row, string kind)
    signal menuRequested(int row, Item anchor)
    signal playlistToggled(int row)

    readonly property color teal: "#22C7A9"
    readonly property color green: "#1ABC7B"

    objectName: "sharedMediaRow" + index
    height: kind === "video" ? Math.max(84, videoTexts.implicitHeight + 20) : kind === "document" ? 68 : 72

    Rectangle {
        anchors.fill: parent
        color: rowHover.hovered && row.kind !== "document" ? AppColors.hover : "transparent"
    }
    HoverHandler { id: rowHover }
    TapHandler {
        enabled: row.kind !== "document"
        onTapped: row.activated(row.index, row.kind)
    }

    // Documents: the shared document row, which downloads and opens its file itself.
    Loader {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: more.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        active: row.kind === "document"
        sourceComponent: DocumentFileRow {
            compact: true
            rowState: DocumentFileRowState {
                fileId: row.fileId
                fileName: row.fileName
                fileSize: row.fileSize
                downloaded: row.completed
                opensOnTap: true
                context: row
            }
        }
    }

    // The leading picture of the other kinds.
    Item {
        id: lead
        visible: row.kind !== "document"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: row.kind === "video" ? 86 : row.kind === "music" ? 48 : row.kind === "voice" ? 42 : 44
        height: row.kind === "video" ? 56 : width

        // Link
        Rectangle {
            anchors.fill: parent
            visible: row.kind === "link"
            radius: 10
            color: Qt.rgba(row.completed ? row.green.r : AppTheme.brand.r, row.completed ? row.green.g : AppTheme.brand.g,
                           row.completed ? row.green.b : AppTheme.brand.b, 0.14)
            MusicGlyph {
                anchors.centerIn: parent
                glyph: "link"
                size: 22
                color: row.completed ? row.green : AppTheme.brand
            }
            Rectangle {
                visible: row.completed
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: -3
                width: 16; height: 16; radius: 8
                color: row.green
                MusicGlyph { anchors.centerIn: parent; glyph: "check"; size: 11; color: "white" }
            }
        }
        // Voice
        Rectangle {
            anchors.fill: parent
            visible: row.kind === "voice"
            radius: width / 2
            color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.14)
            Spinner {
                anchors.centerIn: parent
                width: 18; height: 18
                visible: row.voiceCurrent && row.voiceLoading
            }
            MusicGlyph {
                anchors.centerIn: parent
                visible: !(row.voiceCurrent && row.voiceLoading)
                glyph: row.voiceCurrent && row.voicePlaying ? "pause" : "play"
                size: 18
                color: AppTheme.brand
            }
        }
        // Music
        Rectangle {
            anchors.fill: parent
            visible: row.kind === "music" && row.coverFileId === 0
            radius: width / 2
            color: Qt.rgba(row.teal.r, row.teal.g, row.teal.b, 0.14)
            MusicGlyph { anchors.centerIn: parent; glyph: "music"; size: 22; color: row.teal }
        }
        TDImage {
            anchors.fill: parent
            visible: (row.kind === "music" && row.coverFileId !== 0) || row.kind === "video"
            fileId: row.kind === "music" ? row.coverFileId : row.imageFileId
            miniThumbnail: row.kind === "video" ? row.imageMini : ""
            borderRadius: row.kind === "music" ? width / 2 : 8
            cover: true
            showProgress: false
            cacheWidth: Math.ceil(width)
            cacheHeight: Math.ceil(height)
        }
        // Video veil, play mark and duration
        Rectangle {
            anchors.fill: parent
            visible: row.kind === "video"
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.18)
            Rectangle {
                anchors.centerIn: parent
                width: 26; height: 26; radius: 13
                color: Qt.rgba(0, 0, 0, 0.5)
                MusicGlyph { anchors.centerIn: parent; anchors.horizontalCenterOffset: 1; glyph: "play"; size: 12; color: "white" }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                visible: row.durationText.length > 0
                width: videoPill.implicitWidth + 8
                height: 16
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.55)
                Text {
                    id: videoPill
                    anchors.centerIn: parent
                    text: row.durationText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 10
                }
            }
        }
    }

    Column {
        id: videoTexts
        visible: row.kind !== "document"
        anchors.left: lead.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Row {
            width: parent.width
            spacing: 6
            Text {
                objectName: "sharedMediaRowTitle"
                width: parent.width - (badge.visible ? badge.width + 6 : 0)
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.kind === "music" && row.musicActive ? row.teal : AppColors.textPrimary
                font.pixelSize: 15
                font.weight: row.kind === "music" ? (row.musicActive ? 600 : 500) : Font.DemiBold
            }
            Rectangle {
                id: badge
                objectName: "sharedMediaDownloadedBadge"
                visible: row.kind === "video" && row.completed
                width: badgeText.implicitWidth + 10
                height: 18
                radius: 9
                color: Qt.rgba(row.green.r, row.green.g, row.green.b, 0.14)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: L10n.Strings.tg("sharedMediaFilterDownloaded")
                    textFormat: Text.PlainText
                    color: row.green
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
        Text {
            visible: row.kind === "link"
            width: parent.width
            text: row.linkUrl
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.brand
            font.pixelSize: 13
        }
        Rectangle {
            visible: row.kind === "voice"
            width: parent.width
            height: 3
            radius: 1.5
            color: AppColors.fill
            Rectangle {
                width: parent.width * row.voiceProgress
                height: parent.height
                radius: 1.5
                color: AppTheme.brand
            }
        }
        Text {
            objectName: "sharedMediaRowSubtitle"
            visible: text.length > 0
            width: parent.width
            text: row.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppColors.textSecondary
            font.pixelSize: 13
        }
        Text {
            visible: row.kind === "video" && row.caption.length > 0
            width: parent.width
            text: row.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppColors.textPrimary
            font.pixelSize: 13
        }
        Text {
            visible: row.kind === "video"
            width: parent.width
            text: row.sourceLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppColors.textTertiary
            font.pixelSize: 12
        }
    }

    Row {
        id: trailing
        anchors.right: more.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        visible: row.kind === "music"
        width: visible ? implicitWidth : 0
        MusicMiniButton {
            objectName: "sharedMediaPlaylistButton"
            width: 32; height: 32
            enabled: row.hasAudio
            glyph: row.inPlaylist ? "check" : "add"
            glyphSize: 16
            glyphColor: row.inPlaylist ? row.teal : AppColors.textSecondary
            tip: L10n.Strings.tr(row.inPlaylist ? "musicPlayerRemoveFromPlaylist" : "musicPlayerAddToPlaylist")
            onClicked: row.playlistToggled(row.index)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.durationText
            textFormat: Text.PlainText
            color: row.musicActive ? row.teal : AppColors.textSecondary
            font.pixelSize: 13
        }
    }

    Item {
        id: more
        objectName: "sharedMediaRowMore"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        MusicGlyph {
            anchors.centerIn: parent
            glyph: "more"
            size: 18
            color: AppColors.textSecondary
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.menuRequested(row.index, more)
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: parent.right
        height: 0.5
        color: AppColors.separator
    }
}
