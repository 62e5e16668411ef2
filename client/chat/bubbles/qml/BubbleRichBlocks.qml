import QtQuick
import Vesk.Theme

// Tables and formulas of a message, 8 apart; both scroll sideways instead of widening the bubble.
Column {
    id: root
    required property var bubble
    // The bubble's BubbleTextPart.
    readonly property var part: bubble.content
    property bool ownSide: false
    property real maxWidth: 300
    readonly property color textColor: ownSide ? "white" : colors.primaryText
    readonly property color linkColor: ownSide ? "white" : colors.accent

    BubblePalette {
        id: colors
    }

    Repeater {
        model: root.part.richBlocks
        delegate: Column {
            id: block
            required property var modelData
            required property int index
            topPadding: modelData.gapBefore
            Loader {
                active: block.modelData.kind === "math"
                visible: active
                sourceComponent: Rectangle {
                    objectName: "mathBlock"
                    width: root.maxWidth
                    height: mathText.implicitHeight + 16
                    radius: 20
                    color: root.ownSide ? colors.white(0.14) : colors.alpha(colors.quoteSurface, 0.72)
                    border.width: 1
                    border.color: root.ownSide ? colors.white(0.14) : colors.alpha(colors.separator, 0.8)
                    Flickable {
                        x: 10
                        y: 8
                        width: parent.width - 20
                        height: mathText.implicitHeight
                        contentWidth: mathText.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        interactive: contentWidth > width
                        clip: true
                        // No typesetter here: the TeX source in the code face.
                        Text {
                            id: mathText
                            objectName: "mathSource"
                            textFormat: Text.PlainText
                            text: block.modelData.tex
                            color: root.textColor
                            font.pixelSize: AppTextStyle.live.pixelSize(15)
                            font.family: "monospace"
                        }
                    }
                }
            }
            Loader {
                active: block.modelData.kind === "table"
                visible: active
                sourceComponent: Column {
                    objectName: "tableBlock"
                    spacing: 6
                    TextEdit {
                        visible: block.modelData.captionKey >= 0
                        width: Math.min(implicitWidth, root.maxWidth)
                        readOnly: true
                        selectByMouse: false
                        textFormat: TextEdit.RichText
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: AppTextStyle.live.pixelSize(14)
                        color: root.textColor
                        text: block.modelData.captionKey >= 0
                            ? root.part.pieceHtml(block.modelData.captionKey, root.textColor, root.linkColor, Qt.rgba(0, 0, 0, 0.1), 14) : ""
                        onLinkActivated: link => root.bubble.activate(link)
                    }
                    Rectangle {
                        width: Math.min(root.maxWidth, table.implicitWidth)
                        height: table.implicitHeight
                        radius: 7
                        clip: true
                        color: "transparent"
                        border.width: 1
                        border.color: root.ownSide ? colors.white(0.22) : colors.alpha(colors.separator, 0.9)
                        Flickable {
                            anchors.fill: parent
                            contentWidth: table.implicitWidth
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            interactive: contentWidth > width
                            TextEdit {
                                id: table
                                objectName: "tableText"
                                readOnly: true
                                selectByMouse: false
                                textFormat: TextEdit.RichText
                                textMargin: 0
                                font.pixelSize: AppTextStyle.live.pixelSize(13)
                                color: root.textColor
                                text: root.part.tableHtml(block.index, root.textColor, root.linkColor,
                                    root.ownSide ? colors.white(0.72) : colors.secondaryText,
                                    root.ownSide ? colors.white(0.22) : colors.alpha(colors.separator, 0.9),
                                    root.ownSide ? colors.white(0.16) : colors.alpha(colors.quoteSurface, 0.9),
                                    root.ownSide ? colors.white(0.07) : colors.alpha(colors.raisedSurface, 0.88))
                                onLinkActivated: link => root.bubble.activate(link)
                            }
                        }
                    }
                }
            }
        }
    }
}
