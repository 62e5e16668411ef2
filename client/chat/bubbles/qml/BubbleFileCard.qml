import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Media

// A document: the file row (glyph, name, size and its action) and its caption under a
// divider. While an own file is being sent the glyph is the upload ring, and a tap on it
// cancels the send.
Rectangle {
    id: root
    objectName: "fileCard"
    required property var bubble
    // The bubble's BubbleFilePart.
    readonly property var part: bubble.content
    property bool ownSide: false
    property real maxWidth: 280
    // Room kept after the caption's last line for the floating meta.
    property real metaWidth: 0
    signal cancelUpload()
    readonly property color textColor: ownSide ? "white" : colors.primaryText
    readonly property color subtitleColor: ownSide ? colors.white(0.72) : colors.secondaryText
    readonly property color accentColor: ownSide ? "white" : colors.accent

    BubblePalette {
        id: colors
    }

    width: Math.min(maxWidth, 280)
    height: column.height + 24
    radius: 20
    color: "transparent"

    BubbleGlass {
        anchors.fill: parent
        ownSide: root.ownSide
        radius: root.radius
    }

    Column {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        // The document row: a tap downloads, then reveals; the glyph cancels a download.
        DocumentFileRow {
            id: fileRow
            width: parent.width
            compact: true
            titleColor: root.textColor
            subtitleColor: root.subtitleColor
            accentColor: root.accentColor
            glyphFill: root.ownSide ? "white" : AppTheme.brand
            glyphInk: root.ownSide ? AppTheme.brand : "white"
            uploadGlyph: uploadGlyph
            subtitleInset: root.part.hasCaption ? 0 : root.metaWidth
            rowState: DocumentFileRowState {
                fileId: root.part.fileId
                fileName: root.part.fileName
                fileSize: root.part.fileSize
                downloaded: root.part.downloaded
                uploading: root.part.uploading
                context: fileRow
            }
        }
        Item {
            visible: root.part.hasCaption
            width: 1
            height: 10
        }
        Rectangle {
            objectName: "fileCaptionDivider"
            visible: root.part.hasCaption
            width: parent.width
            height: 0.5
            color: root.ownSide ? colors.white(0.22) : AppColors.separator
        }
        Item {
            visible: root.part.hasCaption
            width: 1
            height: 8
        }
        BubbleTextColumn {
            objectName: "fileCaption"
            visible: root.part.hasCaption
            bubble: root.bubble
            ownSide: root.ownSide
            maxWidth: column.width
            metaWidth: root.metaWidth
        }
    }

    // While an own file is being sent: the upload ring, and a tap on it cancels the send.
    Component {
        id: uploadGlyph
        Item {
            objectName: "uploadGlyph"
            // A light disc under the ring where the card itself is in the brand colour.
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 40
                radius: 20
                color: root.ownSide ? "white" : "transparent"
            }
            UploadRing {
                anchors.centerIn: parent
                width: 36
                height: 36
                progress: root.bubble.uploadProgress
                ringColor: AppTheme.brand
                trackColor: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.2)
            }
            AppIcon {
                anchors.centerIn: parent
                icon: "close"
                size: 16
                color: AppTheme.brand
            }
            TapHandler {
                onTapped: root.cancelUpload()
            }
        }
    }
}
