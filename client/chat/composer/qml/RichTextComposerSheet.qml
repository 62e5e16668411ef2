import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The rich text composer: a sheet over the screen with a header, the toolbar, an optional
// media strip and the blocks (text fields and table cards). A tap on the dimmed area or
// Cancel closes it with nothing.
Item {
    id: root
    required property RichTextComposerModel composer
    property Item backdrop: null

    Rectangle {
        objectName: "richBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.36)
        Accessible.name: root.composer.title
        MouseArea {
            anchors.fill: parent
            onClicked: root.composer.cancel()
        }
    }

    FrostedSurface {
        id: sheet
        objectName: "richSheet"
        // Full width on narrow windows; a readable column on wide ones.
        width: Math.min(root.width, 900)
        x: (root.width - width) / 2
        height: Math.round(root.height * 0.86)
        // 1 below the screen, 0 in place.
        property real slide: 1
        y: root.height - height * (1 - slide)
        radius: 18
        blur: GlassBlur.Thick
        showBorder: true
        backdrop: root.backdrop
        fillColor: AppColors.surface

        NumberAnimation on slide {
            from: 1
            to: 0
            duration: 240
            easing.type: Easing.OutCubic
        }

        MouseArea { anchors.fill: parent }

        Item {
            id: header
            width: parent.width
            height: 54
            Text {
                objectName: "richCancel"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: L10n.Strings.tr("countryPickerCancel")
                font.pixelSize: AppTextStyle.live.pixelSize(16)
                color: AppColors.textPrimary
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.composer.cancel() }
            }
            Text {
                anchors.centerIn: parent
                width: parent.width - 200
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.composer.title
                font.pixelSize: AppTextStyle.live.pixelSize(17)
                font.weight: Font.DemiBold
                color: AppColors.textPrimary
            }
            Text {
                objectName: "richSubmit"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.composer.submitText
                font.pixelSize: AppTextStyle.live.pixelSize(16)
                font.weight: Font.DemiBold
                color: AppTheme.brand
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.composer.submit() }
            }
        }

        Rectangle { id: divider; y: header.height; width: parent.width; height: 1; color: AppColors.separator }

        RichTextToolbar {
            id: toolbar
            y: divider.y + 1
            width: parent.width
            composer: root.composer
        }

        Item {
            id: mediaStrip
            objectName: "richMediaStrip"
            y: toolbar.y + toolbar.height
            width: parent.width
            visible: root.composer.allowMedia
            height: visible ? (root.composer.media.length > 0 ? 94 : 40) : 0

            Text {
                visible: root.composer.media.length === 0
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "🖼  " + L10n.Strings.tr("richTextComposerPhotoVideo")
                font.pixelSize: AppTextStyle.live.pixelSize(15)
                color: AppTheme.brand
                MouseArea { anchors.fill: parent; onClicked: picker.open() }
            }
            ListView {
                visible: root.composer.media.length > 0
                x: 16
                width: parent.width - 32
                height: 84
                anchors.verticalCenter: parent.verticalCenter
                orientation: ListView.Horizontal
                spacing: 8
                model: root.composer.media.concat(root.composer.canAddMedia ? [""] : [])
                delegate: Rectangle {
                    id: tile
                    required property string modelData
                    required property int index
                    width: 84
                    height: 84
                    radius: 8
                    clip: true
                    color: AppColors.fill
                    Image {
                        id: thumb
                        anchors.fill: parent
                        visible: tile.modelData !== "" && status === Image.Ready
                        source: tile.modelData === "" ? "" : "file://" + tile.modelData
                        sourceSize: Qt.size(168, 168)
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: tile.modelData === "" || thumb.status !== Image.Ready
                        textFormat: Text.PlainText
                        text: tile.modelData === "" ? "+" : root.composer.isVideoPath(tile.modelData) ? "🎬" : "🖼"
                        font.pixelSize: AppTextStyle.live.pixelSize(26)
                        color: AppColors.textSecondary
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: tile.modelData !== "" && thumb.status === Image.Ready && root.composer.isVideoPath(tile.modelData)
                        text: "▶"
                        font.pixelSize: AppTextStyle.live.pixelSize(22)
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: tile.modelData === ""
                        onClicked: picker.open()
                    }
                    Rectangle {
                        visible: tile.modelData !== ""
                        width: 22
                        height: 22
                        radius: 11
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 4
                        color: Qt.rgba(0, 0, 0, 0.55)
                        Text { anchors.centerIn: parent; text: "✕"; color: "white"; font.pixelSize: AppTextStyle.live.pixelSize(12) }
                        MouseArea { anchors.fill: parent; onClicked: root.composer.removeMedia(tile.index) }
                    }
                }
            }
            FileDialog {
                id: picker
                fileMode: FileDialog.OpenFiles
                nameFilters: ["Images and videos (*.jpg *.jpeg *.png *.webp *.gif *.heic *.mp4 *.mov *.m4v *.webm)"]
                onAccepted: root.composer.addMedia(selectedFiles)
            }
        }

        Flickable {
            id: content
            objectName: "richContent"
            y: mediaStrip.y + mediaStrip.height
            width: parent.width
            height: parent.height - y
            contentWidth: width
            contentHeight: Math.max(blocks.height + 18, height)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: blocks
                width: content.width
                topPadding: 8
                spacing: 8

                Repeater {
                    model: root.composer.blocks
                    delegate: Loader {
                        id: blockLoader
                        required property RichComposerBlock modelData
                        required property int index
                        x: 12
                        width: blocks.width - 24
                        sourceComponent: modelData.kind === "table" ? tableBlock : textBlock

                        Component {
                            id: tableBlock
                            RichTableCard {
                                width: blockLoader.width
                                table: blockLoader.modelData.table
                                number: blockLoader.modelData.tableNumber
                                onRemoveRequested: root.composer.removeTable(blockLoader.modelData.table)
                            }
                        }
                        Component {
                            id: textBlock
                            Item {
                                width: blockLoader.width
                                height: {
                                    blockLoader.modelData.controller.text
                                    return root.composer.textBlockHeight(blockLoader.index, content.height - 26)
                                }
                                Connections {
                                    target: root.composer
                                    function onFocusRequested(blockIndex) {
                                        if (blockIndex === blockLoader.index)
                                            Qt.callLater(() => field.forceActiveFocus())
                                    }
                                }
                                TextEdit {
                                    id: field
                                    objectName: "richTextBlock"
                                    anchors.fill: parent
                                    wrapMode: TextEdit.Wrap
                                    textFormat: TextEdit.PlainText
                                    font.pixelSize: AppTextStyle.live.pixelSize(16)
                                    color: AppColors.textPrimary
                                    selectionColor: AppColors.selection
                                    selectedTextColor: AppColors.textPrimary
                                    selectByMouse: true
                                    persistentSelection: true
                                    Component.onCompleted: if (blockLoader.index === 0) forceActiveFocus()
                                    onActiveFocusChanged: if (activeFocus) root.composer.activate(blockLoader.index)
                                    onSelectionStartChanged: binder.syncSelection(selectionStart, selectionEnd)
                                    onSelectionEndChanged: binder.syncSelection(selectionStart, selectionEnd)
                                    onCursorPositionChanged: binder.syncSelection(selectionStart, selectionEnd)
                                }
                                ComposerTextDocument {
                                    id: binder
                                    controller: blockLoader.modelData.controller
                                    document: field.textDocument
                                    textColor: AppColors.textPrimary
                                    linkColor: AppTheme.brand
                                    onSelectionRequested: (start, end) => {
                                        if (start < 0 || end < 0)
                                            field.cursorPosition = field.length
                                        else
                                            field.select(Math.min(start, field.length), Math.min(end, field.length))
                                    }
                                }
                                Text {
                                    visible: !root.composer.hasAnyText && field.length === 0
                                    textFormat: Text.PlainText
                                    text: root.composer.hintText
                                    font.pixelSize: AppTextStyle.live.pixelSize(16)
                                    color: AppColors.textTertiary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
