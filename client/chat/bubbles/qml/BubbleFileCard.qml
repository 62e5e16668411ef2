import QtQuick
import Vesk.Theme
import Vesk.Components

// A document: the file row (glyph, name, size) and its caption under a divider. While an own
// file is being sent the glyph is the upload ring, and a tap on it cancels the send.
Rectangle {
    id: root
    objectName: "fileCard"
    required property var bubble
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
        // The file row; its downloading and opening come with the document row.
        Row {
            objectName: "fileRow"
            spacing: 10
            Item {
                width: 44
                height: 48
                Rectangle {
                    objectName: "fileGlyph"
                    visible: !root.bubble.fileUploading
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    radius: 12
                    color: root.ownSide ? colors.white(0.22) : Qt.rgba(colors.accent.r, colors.accent.g, colors.accent.b, 0.14)
                    AppIcon {
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: root.bubble.fileExtension !== "" ? -4 : 0
                        icon: "file"
                        size: 20
                        color: root.accentColor
                    }
                    Text {
                        visible: root.bubble.fileExtension !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: parent.height - height - 3
                        text: root.bubble.fileExtension
                        color: root.accentColor
                        font.pixelSize: 8
                        font.weight: 700
                    }
                }
                Item {
                    objectName: "uploadGlyph"
                    visible: root.bubble.fileUploading
                    anchors.fill: parent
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
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 54
                spacing: 2
                Text {
                    objectName: "fileName"
                    width: parent.width
                    text: root.bubble.fileName
                    color: root.textColor
                    font.pixelSize: 15
                    font.weight: 500
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Text {
                    visible: text !== ""
                    width: parent.width - (root.bubble.hasFileCaption ? 0 : root.metaWidth)
                    text: root.bubble.fileSizeText
                    color: root.subtitleColor
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
        }
        Item {
            visible: root.bubble.hasFileCaption
            width: 1
            height: 10
        }
        Rectangle {
            objectName: "fileCaptionDivider"
            visible: root.bubble.hasFileCaption
            width: parent.width
            height: 0.5
            color: root.ownSide ? colors.white(0.22) : AppColors.separator
        }
        Item {
            visible: root.bubble.hasFileCaption
            width: 1
            height: 8
        }
        BubbleTextColumn {
            objectName: "fileCaption"
            visible: root.bubble.hasFileCaption
            bubble: root.bubble
            ownSide: root.ownSide
            maxWidth: column.width
            metaWidth: root.metaWidth
        }
    }
}
