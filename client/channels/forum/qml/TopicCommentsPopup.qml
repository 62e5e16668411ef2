import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.Channels.Forum
import Vesk.L10n as L10n

// The comments sheet of a post, 72 % of the window high: the replies and the input bar.
Popup {
    id: root
    objectName: "topicCommentsSheet"
    property TopicChatViewModel feed: null
    property TopicCommentsModel sheet: null
    function openFor(messageId) {
        root.sheet = root.feed ? root.feed.comments(messageId) : null
        if (root.sheet)
            root.open()
    }
    onClosed: root.sheet = null
    parent: Overlay.overlay
    modal: true
    dim: true
    width: parent ? parent.width : 0
    height: parent ? Math.round(parent.height * 0.72) : 0
    y: parent ? parent.height - height : 0
    padding: 0
    background: Rectangle {
        radius: 14
        color: AppColors.background
    }
    contentItem: Item {
        Rectangle {
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 5
            radius: 2.5
            color: AppColors.separator
        }
        Text {
            id: sheetTitle
            objectName: "topicCommentsTitle"
            x: 16
            y: 24
            text: root.sheet ? root.sheet.title : ""
            font: AppTextStyle.live.bodyFont(600)
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
        Spinner {
            anchors.centerIn: parent
            visible: root.sheet !== null && root.sheet.loading
        }
        ListView {
            id: comments
            objectName: "topicCommentList"
            anchors.top: sheetTitle.bottom
            anchors.topMargin: 10
            anchors.bottom: inputBar.top
            width: parent.width
            clip: true
            visible: root.sheet !== null && !root.sheet.loading
            model: root.sheet ? root.sheet.comments : []
            delegate: Item {
                required property var modelData
                objectName: "topicComment"
                width: comments.width
                height: commentColumn.implicitHeight + 16
                PhotoAvatar {
                    x: 16
                    y: 8
                    size: 32
                    name: parent.modelData.author
                    fileId: parent.modelData.avatarFileId
                }
                Column {
                    id: commentColumn
                    x: 58
                    y: 8
                    width: parent.width - 100
                    spacing: 2
                    Text {
                        width: parent.width
                        text: modelData.author
                        elide: Text.ElideRight
                        font: AppTextStyle.live.footnoteFont(500)
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                    Text {
                        width: parent.width
                        text: modelData.text
                        wrapMode: Text.Wrap
                        lineHeight: 1.35
                        font: AppTextStyle.live.bodyFont()
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                    Text {
                        text: modelData.dateLabel
                        font: AppTextStyle.live.captionFont()
                        color: AppColors.textTertiary
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    y: 10
                    text: "\u2661"
                    color: AppColors.textTertiary
                    textFormat: Text.PlainText
                }
            }
        }
        Rectangle {
            id: inputBar
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.max(56, field.implicitHeight + 20)
            color: AppColors.background
            Rectangle {
                width: parent.width
                height: 1
                color: AppColors.separator
            }
            TextArea {
                id: field
                objectName: "topicCommentField"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 12 - 3 * 40 - 12
                placeholderText: L10n.Strings.tr("topicChatBeKindPrompt")
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: root.sheet ? root.sheet.text : ""
                onTextChanged: if (root.sheet && root.sheet.text !== text) root.sheet.text = text
                background: Rectangle {
                    radius: 10
                    color: AppColors.fill
                }
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    if (root.sheet) root.sheet.sendPlain()
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: ["@", "\u270E", "\u27A4"]
                    delegate: Hoverable {
                        id: barButton
                        required property string modelData
                        required property int index
                        objectName: ["topicCommentMention", "topicCommentCompose", "topicCommentSend"][index]
                        width: 40
                        height: 40
                        enabled: index !== 2 || (root.sheet !== null && root.sheet.canSend)
                        onTapped: {
                            if (!root.sheet)
                                return
                            if (index === 0) {
                                const at = root.sheet.insertMention(field.cursorPosition)
                                field.cursorPosition = at
                                field.forceActiveFocus()
                            } else if (index === 1) {
                                root.sheet.openRichReply()
                            } else {
                                root.sheet.sendPlain()
                            }
                        }
                        Text {
                            anchors.centerIn: parent
                            text: barButton.modelData
                            font.pixelSize: 20
                            color: barButton.index === 2 && root.sheet && root.sheet.canSend ? AppTheme.brand
                                                                                          : AppColors.textSecondary
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
        Popup {
            parent: Overlay.overlay
            visible: root.sheet !== null && root.sheet.richComposer !== null
            modal: false
            padding: 0
            closePolicy: Popup.CloseOnEscape
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            background: null
            onClosed: if (root.sheet && root.sheet.richComposer) root.sheet.richComposer.cancel()
            contentItem: Loader {
                active: root.sheet !== null && root.sheet.richComposer !== null
                sourceComponent: RichTextComposerSheet {
                    composer: root.sheet.richComposer
                }
            }
        }
    }
}
