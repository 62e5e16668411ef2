import QtQuick
import Vesk.Theme
import Vesk.Components

// The quoted message above a reply: sender and date, two lines of its text, and a jump mark.
// A tap jumps to the replied message.
Rectangle {
    id: root
    objectName: "replyQuote"
    required property var bubble
    property bool ownSide: false
    property real maxWidth: 300
    // Width the quote fills when the content beside it is wider.
    property real fillWidth: 0
    readonly property color lineColor: ownSide ? "white" : colors.primaryText
    readonly property color mutedColor: ownSide ? colors.white(0.72) : colors.secondaryText

    BubblePalette {
        id: colors
    }

    implicitWidth: Math.min(maxWidth, Math.max(fillWidth, Math.max(firstLine.implicitWidth, preview.implicitWidth) + 12 + 10 + 10 + 18))
    implicitHeight: Math.max(lines.height, 18) + 8 + 9
    width: implicitWidth
    height: implicitHeight
    radius: 15
    color: root.bubble.replyQuoteBackground(ownSide ? colors.outgoingFill : colors.incomingFill, colors.dark)

    Column {
        id: lines
        x: 12
        y: 8
        width: root.width - 12 - 10 - 10 - 18
        spacing: 4
        Text {
            id: firstLine
            objectName: "replyFirstLine"
            width: Math.min(implicitWidth, parent.width)
            textFormat: Text.StyledText
            text: {
                const name = root.bubble.replySenderName
                const date = root.bubble.replyDateLabel
                const bold = name !== "" ? "<b>" + plain(name) + "</b>" : ""
                return bold + (name !== "" && date !== "" ? " " : "") + plain(date)
            }
            color: root.lineColor
            font.pixelSize: AppTextStyle.live.pixelSize(14)
            elide: Text.ElideRight
            maximumLineCount: 1
            function plain(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
        }
        Text {
            id: preview
            objectName: "replyPreview"
            width: Math.min(implicitWidth, parent.width)
            textFormat: Text.PlainText
            text: root.bubble.replyText
            color: root.mutedColor
            font.pixelSize: AppTextStyle.live.pixelSize(14)
            lineHeight: 1.22
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    AppIcon {
        x: root.width - 10 - 18
        y: 8
        icon: "jump"
        size: 18
        color: root.mutedColor
    }
    TapHandler {
        onTapped: root.bubble.jumpToReply()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
