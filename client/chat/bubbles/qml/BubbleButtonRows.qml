import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// Under the content: the comment row of a channel post, then the inline keyboard.
Column {
    id: root
    required property var bubble
    property real maxWidth: 300
    property bool ownSide: false

    BubblePalette {
        id: colors
    }

    spacing: 6

    Rectangle {
        objectName: "commentRow"
        visible: root.bubble.showCommentRow
        anchors.right: root.ownSide ? parent.right : undefined
        width: Math.min(root.maxWidth, commentLine.implicitWidth + 22)
        height: commentLine.implicitHeight + 18
        radius: 22
        color: colors.raisedSurface
        border.width: 0.5
        border.color: colors.alpha(colors.separator, 0.7)
        Row {
            id: commentLine
            x: 11
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: "comment"
                size: 18
                color: colors.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.maxWidth - 22 - 18 - 17 - 14)
                textFormat: Text.PlainText
                text: root.bubble.commentText
                color: colors.primaryText
                font.pixelSize: AppTextStyle.live.pixelSize(14)
                font.weight: 600
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: "forward"
                size: 17
                color: colors.accent
            }
        }
        TapHandler {
            onTapped: root.bubble.openComments()
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Repeater {
        model: root.bubble.buttonRows
        delegate: Row {
            id: buttonRow
            required property var modelData
            width: root.maxWidth
            spacing: 6
            Repeater {
                model: buttonRow.modelData
                delegate: AbstractButton {
                    id: button
                    required property var modelData
                    objectName: "inlineButton"
                    readonly property bool linkLike: modelData.linkLike
                    width: (buttonRow.width - 6 * (buttonRow.modelData.length - 1)) / buttonRow.modelData.length
                    height: Math.max(36, label.implicitHeight + 14)
                    hoverEnabled: true
                    contentItem: Text {
                        id: label
                        objectName: "inlineButtonText"
                        leftPadding: 8
                        rightPadding: 8
                        textFormat: Text.PlainText
                        text: button.modelData.text
                        color: button.linkLike ? colors.accent : colors.primaryText
                        font.pixelSize: AppTextStyle.live.pixelSize(14)
                        font.weight: 600
                        lineHeight: 1.2
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        radius: 16
                        color: colors.raisedSurface
                        border.width: 0.5
                        border.color: colors.alpha(colors.separator, 0.65)
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: button.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.22) : button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.10) : "transparent"
                        }
                    }
                    onClicked: root.bubble.pressButton(modelData.row, modelData.column)
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }
    }
}
