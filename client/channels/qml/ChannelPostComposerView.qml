import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.Channels
import Vesk.L10n as L10n

// A new post: the text with light markdown, up to nine photos, the channel it goes to and
// whether subscribers are notified. Closes with posted() once it went out.
Item {
    id: root
    objectName: "channelPostComposerView"
    property StackView navigator: null
    property ChannelPostComposerModel composer: null

    signal posted()

    Binding {
        target: root.composer
        property: "page"
        value: root
    }
    Connections {
        target: root.composer
        function onPosted() {
            root.posted()
            if (root.navigator)
                root.navigator.pop()
        }
    }

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    // The header: cancel, the title and the post button.
    Rectangle {
        id: header
        z: 2
        width: parent.width
        height: 64
        color: AppColors.header
        Text {
            objectName: "composerCancel"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.Strings.tr("countryPickerCancel")
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: AppColors.accent
            TapHandler {
                onTapped: if (root.navigator) root.navigator.pop()
            }
        }
        Text {
            anchors.centerIn: parent
            text: L10n.Strings.tr("momentsCreatePostTitle")
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.bold: true
            color: AppColors.textPrimary
        }
        Rectangle {
            objectName: "composerPost"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: postLabel.implicitWidth + 28
            height: 34
            radius: 17
            color: AppTheme.brand
            opacity: root.composer.canSend && !root.composer.sending ? 1 : 0.45
            Text {
                id: postLabel
                anchors.centerIn: parent
                text: L10n.Strings.tr(root.composer.sending ? "momentsSending" : "momentsPostAction")
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.bold: true
                color: "white"
            }
            TapHandler {
                enabled: !root.composer.sending
                onTapped: root.composer.send()
            }
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: header.height + 12
        contentHeight: cards.height + 24
        clip: true
        Column {
            id: cards
            x: 14
            width: parent.width - 28
            spacing: 14
            FrostedCard {
                width: parent.width
                height: editor.height + 24
                Column {
                    id: editor
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10
                    TextArea {
                        id: field
                        objectName: "composerText"
                        width: parent.width
                        height: Math.max(9 * 22, Math.min(16 * 22, implicitHeight))
                        wrapMode: TextEdit.Wrap
                        placeholderText: L10n.Strings.tr("momentsShareSomethingPlaceholder")
                        font.pixelSize: 16
                        color: AppColors.textPrimary
                        background: null
                        text: root.composer.text
                        onTextChanged: root.composer.text = field.text
                        Component.onCompleted: forceActiveFocus()
                        // The rich-text composer's text comes back with the cursor at its end.
                        Connections {
                            target: root.composer
                            function onRichComposerChanged() {
                                if (root.composer.richComposer === null)
                                    field.cursorPosition = field.length
                            }
                        }
                    }
                    // The picked photos and the add tile.
                    Row {
                        spacing: 8
                        height: 92
                        Repeater {
                            model: root.composer.images
                            delegate: Item {
                                required property int index
                                required property string modelData
                                width: 92
                                height: 92
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 8
                                    color: AppColors.fill
                                    clip: true
                                    Image {
                                        anchors.fill: parent
                                        source: "file://" + modelData
                                        fillMode: Image.PreserveAspectCrop
                                        sourceSize.width: 184
                                        asynchronous: true
                                    }
                                }
                                Rectangle {
                                    x: parent.width - 24
                                    y: 4
                                    width: 20
                                    height: 20
                                    radius: 10
                                    color: Qt.rgba(0, 0, 0, 0.6)
                                    AppIcon {
                                        anchors.centerIn: parent
                                        icon: "close"
                                        size: 12
                                        color: "white"
                                    }
                                    TapHandler {
                                        onTapped: root.composer.removeImage(index)
                                    }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "composerAddPhoto"
                            visible: root.composer.canAddImages
                            width: 92
                            height: 92
                            radius: 8
                            color: AppColors.fill
                            Column {
                                anchors.centerIn: parent
                                spacing: 4
                                AppIcon {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    icon: "image"
                                    size: 26
                                    color: AppColors.textSecondary
                                }
                                Text {
                                    text: L10n.Strings.tr("richTextComposerPhotoVideo")
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: AppColors.textSecondary
                                }
                            }
                            TapHandler {
                                onTapped: picker.open()
                            }
                        }
                    }
                    // The rich-text chip and the markdown caption.
                    Item {
                        width: parent.width
                        height: 30
                        DesktopClickable {
                            objectName: "composerRichText"
                            width: richLabel.implicitWidth + 24
                            height: 30
                            radius: 15
                            onTapped: root.composer.openRichText()
                            Rectangle {
                                anchors.fill: parent
                                radius: 15
                                color: AppColors.fill
                            }
                            Text {
                                id: richLabel
                                anchors.centerIn: parent
                                text: L10n.Strings.tr("composerRichText")
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: AppColors.textPrimary
                            }
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.Strings.tr("markdownLabel")
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: AppColors.textSecondary
                        }
                    }
                }
            }
            SettingsCard {
                width: parent.width
                SettingsRow {
                    objectName: "composerChannel"
                    width: parent.width
                    icon: "chat"
                    label: "momentsPublishTo"
                    detail: root.composer.channelTitle
                    showChevron: true
                    onTapped: {
                        if (root.composer.canChooseChannel())
                            channels.open()
                    }
                }
                SettingsSwitchRow {
                    width: parent.width
                    label: "momentsNotifySubscribers"
                    value: root.composer.notifySubscribers
                    onToggled: on => root.composer.notifySubscribers = on
                }
            }
        }
    }

    // The rich-text composer over the whole window while it is open.
    Popup {
        parent: Overlay.overlay
        visible: root.composer.richComposer !== null
        modal: false
        padding: 0
        closePolicy: Popup.CloseOnEscape
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        background: null
        onClosed: if (root.composer.richComposer) root.composer.richComposer.cancel()
        contentItem: Loader {
            active: root.composer.richComposer !== null
            sourceComponent: RichTextComposerSheet {
                composer: root.composer.richComposer
            }
        }
    }

    FileDialog {
        id: picker
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp *.gif)"]
        onAccepted: root.composer.addImageUrls(selectedFiles)
    }

    // The channels to post to.
    Popup {
        id: channels
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(360, root.width - 40)
        padding: 0
        background: Rectangle {
            PopupPressGuard {}
            radius: 12
            color: AppColors.card
        }
        contentItem: Column {
            Repeater {
                model: root.composer.channels
                delegate: DesktopClickable {
                    required property var modelData
                    width: channels.width
                    height: 54
                    onTapped: {
                        root.composer.chooseChannel(modelData.chatId)
                        channels.close()
                    }
                    PhotoAvatar {
                        id: photo
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        size: 38
                        name: modelData.title
                        fileId: modelData.photoId
                    }
                    Text {
                        anchors.left: photo.right
                        anchors.leftMargin: 10
                        anchors.right: check.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        color: AppColors.textPrimary
                    }
                    AppIcon {
                        id: check
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        visible: modelData.selected
                        icon: "check"
                        size: 18
                        color: AppTheme.brand
                    }
                }
            }
        }
    }
}
