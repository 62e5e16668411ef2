import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Conversation
import Vesk.L10n as L10n

// The page of a chat's pinned messages as cards; a card opens the conversation at its
// message, its picture the viewer or player, and its unpin button unpins it.
Rectangle {
    id: root
    required property PinnedMessagesModel pinned
    signal back()

    objectName: "pinnedMessagesView"
    color: AppColors.background
    Component.onCompleted: pinned.load()

    Item {
        id: header
        width: parent.width
        height: 48
        Rectangle {
            objectName: "pinnedBackButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: backArea.containsMouse ? AppColors.hover : "transparent"
            SheetGlyph {
                anchors.centerIn: parent
                icon: "back"
                size: 22
                color: AppTheme.brand
            }
            MouseArea {
                id: backArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.back()
            }
        }
        Text {
            objectName: "pinnedTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 120)
            text: L10n.Strings.tg("chatInfoPinnedHighlights")
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
        // The desktop's stand-in for pull-to-refresh.
        Rectangle {
            objectName: "pinnedRefreshButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: refreshArea.containsMouse ? AppColors.hover : "transparent"
            SheetGlyph {
                anchors.centerIn: parent
                icon: "refresh"
                size: 20
                color: AppColors.textSecondary
            }
            MouseArea {
                id: refreshArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.pinned.load()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.separator
        }
    }

    Item {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Spinner {
            objectName: "pinnedLoading"
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: root.pinned.loading
        }
        Text {
            objectName: "pinnedEmpty"
            anchors.centerIn: parent
            visible: !root.pinned.loading && root.pinned.messages.count === 0
            text: L10n.Strings.tg("pinnedMessagesEmpty")
            color: AppColors.textSecondary
            font.pixelSize: 15
            textFormat: Text.PlainText
        }
        ListView {
            id: list
            objectName: "pinnedList"
            anchors.fill: parent
            visible: !root.pinned.loading && count > 0
            clip: true
            spacing: 12
            topMargin: 12
            bottomMargin: 16
            model: root.pinned.messages
            ScrollBar.vertical: DesktopScrollBar {}
            delegate: Rectangle {
                id: card
                required property var messageId
                required property string name
                required property var photoFileId
                required property string text
                required property string subtitle
                required property bool actionAllowed
                required property var imageFileId
                required property bool hasVideo
                required property int mediaWidth
                required property int mediaHeight
                required property string caption
                readonly property bool hasImage: imageFileId > 0
                objectName: "pinnedCard"
                x: 16
                width: ListView.view.width - 32
                height: cardColumn.implicitHeight + 28
                radius: 16
                color: cardArea.containsMouse ? Qt.darker(AppColors.card, AppColors.dark ? 0.9 : 1.03) : AppColors.card
                border.width: 1
                border.color: AppColors.separator
                MouseArea {
                    id: cardArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.pinned.openMessage(card.messageId)
                }
                Column {
                    id: cardColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 12
                    Item {
                        width: parent.width
                        height: 36
                        PhotoAvatar {
                            id: avatar
                            size: 36
                            name: card.name
                            fileId: card.photoFileId
                        }
                        Column {
                            anchors.left: avatar.right
                            anchors.leftMargin: 10
                            anchors.right: unpinButton.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                objectName: "pinnedName"
                                width: parent.width
                                text: card.name
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: AppColors.textPrimary
                                textFormat: Text.PlainText
                            }
                            Text {
                                width: parent.width
                                text: card.subtitle
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                color: AppColors.textSecondary
                                textFormat: Text.PlainText
                            }
                        }
                        // Unpins where allowed; else only the pin mark.
                        Rectangle {
                            id: unpinButton
                            objectName: card.actionAllowed ? "pinnedUnpinButton" : "pinnedMark"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: card.actionAllowed ? unpinRow.implicitWidth + 20 : 24
                            height: 30
                            radius: 15
                            color: card.actionAllowed ? (unpinArea.containsMouse ? AppColors.hover : AppColors.fill) : "transparent"
                            Row {
                                id: unpinRow
                                anchors.centerIn: parent
                                spacing: 4
                                SheetGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: "pin"
                                    size: 18
                                    color: AppTheme.brand
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: card.actionAllowed
                                    text: L10n.Strings.tr("messageActionUnsetTodo")
                                    font.pixelSize: 13
                                    color: AppTheme.brand
                                    textFormat: Text.PlainText
                                }
                            }
                            MouseArea {
                                id: unpinArea
                                anchors.fill: parent
                                enabled: card.actionAllowed
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.pinned.unpin(card.messageId)
                            }
                        }
                    }
                    Text {
                        objectName: "pinnedText"
                        width: parent.width
                        visible: !card.hasImage
                        text: card.text
                        font.pixelSize: 15
                        lineHeight: 1.25
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                    TDImage {
                        objectName: "pinnedImage"
                        visible: card.hasImage
                        width: Math.min(card.mediaWidth, parent.width)
                        height: card.mediaHeight * width / Math.max(1, card.mediaWidth)
                        fileId: card.hasImage ? card.imageFileId : 0
                        borderRadius: 8
                        cover: false
                        Rectangle {
                            objectName: "pinnedPlayMark"
                            anchors.centerIn: parent
                            visible: card.hasVideo
                            width: 44
                            height: 44
                            radius: 22
                            color: Qt.rgba(0, 0, 0, 0.5)
                            Canvas {
                                anchors.centerIn: parent
                                width: 16
                                height: 18
                                onPaint: {
                                    const ctx = getContext("2d")
                                    ctx.reset()
                                    ctx.fillStyle = "white"
                                    ctx.beginPath()
                                    ctx.moveTo(2, 0)
                                    ctx.lineTo(16, 9)
                                    ctx.lineTo(2, 18)
                                    ctx.closePath()
                                    ctx.fill()
                                }
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.pinned.openMedia(card.messageId)
                        }
                    }
                    Text {
                        objectName: "pinnedCaption"
                        width: parent.width
                        visible: card.hasImage && card.caption !== ""
                        text: card.caption
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
