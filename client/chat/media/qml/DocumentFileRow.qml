import QtQuick
import Vesk.Theme
import Vesk.Chat.Media

// One document: the glyph with the download phase, the file name, and the size with the
// next action. A tap downloads or reveals; a tap on the glyph while downloading cancels.
Item {
    id: root
    required property DocumentFileRowState rowState
    property bool compact: false
    property color titleColor: AppColors.textPrimary
    property color subtitleColor: AppColors.textSecondary
    property color accentColor: AppTheme.brand
    // The glyph's disc and its mark (the disc is white on a bubble in the brand colour).
    property color glyphFill: AppTheme.brand
    property color glyphInk: "white"
    // Room kept at the end of the size line (for a bubble's floating time).
    property real subtitleInset: 0
    // Drawn in place of the glyph while the message is being sent.
    property Component uploadGlyph: null
    readonly property real glyphSize: compact ? 40 : 44

    objectName: "documentFileRow"
    implicitWidth: 280
    implicitHeight: Math.max(glyphSize, texts.implicitHeight)

    TapHandler {
        onTapped: root.rowState.tapRow()
    }

    Item {
        id: glyphBox
        objectName: "documentGlyph"
        width: root.glyphSize
        height: root.glyphSize
        anchors.verticalCenter: parent.verticalCenter

        Loader {
            anchors.fill: parent
            active: root.rowState.uploading && root.uploadGlyph !== null
            sourceComponent: root.uploadGlyph
        }
        Rectangle {
            anchors.fill: parent
            visible: !(root.rowState.uploading && root.uploadGlyph !== null)
            radius: width / 2
            color: root.glyphFill

            ProgressRing {
                objectName: "documentRing"
                anchors.fill: parent
                visible: root.rowState.phase === DocumentFileRowState.Downloading
                value: root.rowState.progress
                color: root.glyphInk
                trackColor: Qt.rgba(root.glyphInk.r, root.glyphInk.g, root.glyphInk.b, 0.28)
            }
            MediaGlyph {
                anchors.centerIn: parent
                glyph: root.rowState.phase === DocumentFileRowState.Done ? "document"
                     : root.rowState.phase === DocumentFileRowState.Downloading ? "close" : "download"
                size: root.glyphSize * (root.rowState.phase === DocumentFileRowState.Done ? 0.48 : 0.42)
                color: root.glyphInk
            }
        }
        // Takes the press, so that the row's own tap does not follow a cancel.
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.rowState.tapGlyph()
        }
    }

    Column {
        id: texts
        anchors.left: glyphBox.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            objectName: "documentTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: root.rowState.fileName
            color: root.titleColor
            font.pixelSize: 15
            font.weight: Font.Medium
            lineHeight: 1.25
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Text {
            objectName: "documentSubtitle"
            width: parent.width - root.subtitleInset
            textFormat: Text.StyledText
            text: htmlEscape(root.rowState.sizeText) + (root.rowState.actionText.length > 0
                  ? "<font color=\"" + root.accentColor + "\"><b>" + htmlEscape(root.rowState.actionText) + "</b></font>" : "")
            color: root.subtitleColor
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1

            function htmlEscape(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
        }
    }
}
