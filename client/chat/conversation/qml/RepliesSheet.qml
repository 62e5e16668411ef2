import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Bubbles
import Vesk.Chat.Conversation
import Vesk.L10n as L10n

// The replies of one message, oldest first, and a field that posts a reply into its thread.
MessageSheetFrame {
    id: root
    required property RepliesSheetModel sheet
    // A link in a reply was tapped.
    signal openLink(string link, string label)
    signal openMentionedProfile(var userId, string name)

    objectName: "repliesSheet"
    shown: sheet.shown
    title: L10n.Strings.tr("messageRepliesTitle")
    icon: "replies"
    heightFraction: 0.78
    onCloseRequested: sheet.close()

    Connections {
        target: root.sheet
        function onScrollToEndRequested() { Qt.callLater(() => list.positionViewAtEnd()) }
    }

    Spinner {
        objectName: "repliesLoading"
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: root.sheet.loading
    }
    Text {
        objectName: "repliesEmpty"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: root.sheet.emptyKey !== ""
        text: root.sheet.emptyKey !== "" ? L10n.Strings.tr(root.sheet.emptyKey) : ""
        color: AppColors.textSecondary
        font.pixelSize: 15
        textFormat: Text.PlainText
    }

    ListView {
        id: list
        objectName: "repliesList"
        anchors.top: parent.top
        anchors.bottom: composer.visible ? composer.top : parent.bottom
        width: parent.width
        visible: !root.sheet.loading && root.sheet.emptyKey === ""
        clip: true
        spacing: 12
        topMargin: 14
        bottomMargin: 14
        model: root.sheet.replies
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: Item {
            id: reply
            required property int index
            required property string name
            required property var photoFileId
            required property string text
            required property string subtitle
            objectName: "replyRow"
            width: ListView.view.width
            height: bubble.height
            // The text with its formatting, filled again when the row shows another text.
            TelegramRichTextModel {
                id: replyContent
                onOpenLinkRequested: (link, label) => root.openLink(link, label)
                onProfileRequested: (userId, name) => root.openMentionedProfile(userId, name)
            }
            function fill() { root.sheet.fillReplyText(reply.index, replyContent) }
            onTextChanged: fill()
            onIndexChanged: fill()
            Component.onCompleted: fill()
            PhotoAvatar {
                id: avatar
                x: 16
                size: 36
                name: reply.name
                fileId: reply.photoFileId
            }
            Rectangle {
                id: bubble
                anchors.left: avatar.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 16
                height: lines.implicitHeight + 20
                radius: 12
                color: AppColors.card
                border.width: 1
                border.color: AppColors.separator
                Column {
                    id: lines
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 4
                    Item {
                        width: parent.width
                        height: nameText.implicitHeight
                        Text {
                            id: nameText
                            objectName: "replyName"
                            anchors.left: parent.left
                            anchors.right: dateText.left
                            anchors.rightMargin: 8
                            text: reply.name
                            font.pixelSize: 13
                            font.bold: true
                            color: AppTheme.brand
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            id: dateText
                            anchors.right: parent.right
                            anchors.baseline: nameText.baseline
                            text: reply.subtitle
                            font.pixelSize: 12
                            color: AppColors.textSecondary
                            textFormat: Text.PlainText
                        }
                    }
                    TelegramRichText {
                        objectName: "replyText"
                        // The plain text, for finding and reading out.
                        readonly property string plainText: reply.text
                        width: parent.width
                        pixelSize: 15
                        lineHeight: 1.35
                        content: replyContent
                    }
                }
            }
        }
    }

    // The composer; gone while replies are unavailable.
    Rectangle {
        id: composer
        objectName: "repliesComposer"
        anchors.bottom: parent.bottom
        width: parent.width
        height: field.height + 20
        visible: !root.sheet.unavailable
        color: AppColors.background
        Rectangle {
            width: parent.width
            height: 1
            color: AppColors.separator
        }
        Rectangle {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: sendButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: field.height
            radius: 18
            color: AppColors.fill
            TextArea {
                id: field
                objectName: "replyField"
                readonly property real lineHeight: fontMetrics.lineSpacing
                width: parent.width
                height: Math.min(Math.max(implicitHeight, 38), lineHeight * 4 + topPadding + bottomPadding)
                leftPadding: 14
                rightPadding: 14
                topPadding: 9
                bottomPadding: 9
                wrapMode: TextEdit.Wrap
                font.pixelSize: 15
                color: AppColors.textPrimary
                placeholderText: L10n.Strings.tr("topicChatBeKindPrompt")
                placeholderTextColor: AppColors.textTertiary
                background: null
                enabled: !root.sheet.loading && !root.sheet.sending
                text: root.sheet.text
                onTextChanged: root.sheet.text = text
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    root.sheet.send()
                }
                FontMetrics {
                    id: fontMetrics
                    font: field.font
                }
            }
        }
        Rectangle {
            id: sendButton
            objectName: "replySendButton"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 19
            color: root.sheet.canSend ? AppTheme.brand : AppColors.fill
            SheetGlyph {
                anchors.centerIn: parent
                size: 20
                icon: "send"
                color: root.sheet.canSend ? "white" : AppColors.textTertiary
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: root.sheet.canSend ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: if (root.sheet.canSend) root.sheet.send()
            }
        }
    }
}
