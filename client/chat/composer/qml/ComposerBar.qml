import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The composer under a conversation: banner, input row, reply keyboard and the open panel.
Item {
    id: root
    required property ComposerViewModel vm
    property Item backdrop: null
    readonly property alias field: edit
    readonly property bool raised: root.vm.panel !== "none" || root.vm.replyKeyboardRows.length > 0
                                   || root.vm.attachments.featurePanel !== ""

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 8

    Component.onCompleted: root.vm.context = root

    Connections {
        target: root.vm
        function onFocusRequested() { Qt.callLater(() => KeyboardFocus.take(edit)) }
    }

    FrostedSurface {
        id: surface
        x: 12
        width: root.width - 24
        y: root.height - 8 - height
        height: column.implicitHeight
        radius: root.raised ? 28 : 30
        blur: GlassBlur.Thick
        showBorder: true
        showShadow: true
        backdrop: root.backdrop
    }

    Column {
        id: column
        x: surface.x
        y: surface.y
        width: surface.width
        spacing: 0

        ComposerBanner {
            objectName: "composerBanner"
            width: parent.width
            visible: root.vm.mode !== "plain"
            editing: root.vm.mode === "edit"
            text: root.vm.bannerText
            onClosed: root.vm.closeBanner()
        }

        Item {
            id: inputRow
            width: parent.width
            height: fieldBox.height + 16

            ComposerRoundButton {
                id: botMenuButton
                objectName: "composerBotMenu"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 11
                visible: root.vm.attachments.hasBotMenu
                width: visible ? 36 : 0
                glyph: "☰"
                onClicked: root.vm.attachments.showBotMenu()
            }

            Rectangle {
                id: fieldBox
                anchors.left: botMenuButton.right
                anchors.leftMargin: botMenuButton.visible ? 6 : 12
                anchors.right: sendButtons.left
                anchors.rightMargin: sendButtons.width > 0 ? 6 : 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                height: Math.max(42, flick.height + 18)
                radius: 24
                color: AppColors.fill

                Item {
                    id: senderChip
                    objectName: "composerSenderChip"
                    visible: root.vm.showSenderChip
                    width: visible ? 40 : 0
                    height: 28
                    x: 8
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 7
                    PhotoAvatar {
                        size: 28
                        name: root.vm.senderName
                    }
                    Text {
                        x: 30
                        anchors.verticalCenter: parent.verticalCenter
                        text: "▾"
                        font.pixelSize: AppTextStyle.live.pixelSize(10)
                        color: AppColors.textSecondary
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.vm.openSenderPicker()
                    }
                }

                Flickable {
                    id: flick
                    anchors.left: senderChip.right
                    anchors.leftMargin: senderChip.visible ? 4 : 12
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property real lineHeight: fontMetrics.height
                    height: Math.min(Math.max(edit.contentHeight, lineHeight), lineHeight * 4 + 2)
                    contentWidth: width
                    contentHeight: edit.contentHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height

                    function ensureVisible(r) {
                        if (contentY >= r.y)
                            contentY = r.y
                        else if (contentY + height <= r.y + r.height)
                            contentY = r.y + r.height - height
                    }

                    FontMetrics {
                        id: fontMetrics
                        font: edit.font
                    }

                    TextEdit {
                        id: edit
                        objectName: "composerField"
                        width: flick.width
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font.pixelSize: AppTextStyle.live.pixelSize(16)
                        color: AppColors.textPrimary
                        selectionColor: AppColors.selection
                        selectedTextColor: AppColors.textPrimary
                        selectByMouse: true
                        persistentSelection: true
                        onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)
                        onActiveFocusChanged: root.vm.fieldFocused = activeFocus
                        onInputMethodComposingChanged: root.vm.composing = inputMethodComposing
                        onSelectionStartChanged: binder.syncSelection(selectionStart, selectionEnd)
                        onSelectionEndChanged: binder.syncSelection(selectionStart, selectionEnd)
                        onCursorPositionChanged: {
                            binder.syncSelection(selectionStart, selectionEnd)
                            cursorBlink.restart()
                        }
                        onTextChanged: cursorBlink.restart()
                        cursorDelegate: Rectangle {
                            width: 1
                            color: edit.color
                            visible: cursorBlink.on
                        }
                        CursorBlink {
                            id: cursorBlink
                            focused: edit.activeFocus
                            windowActive: edit.WindowScene.active
                        }
                        Keys.onPressed: (event) => {
                            if (root.vm.handleKey(event.key, event.modifiers))
                                event.accepted = true
                        }
                        // Tab moves the keyboard on instead of typing a tab.
                        activeFocusOnTab: true
                        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    }

                    ComposerTextDocument {
                        id: binder
                        controller: root.vm.controller
                        document: edit.textDocument
                        textColor: AppColors.textPrimary
                        linkColor: AppTheme.brand
                        onSelectionRequested: (start, end) => {
                            if (start < 0 || end < 0)
                                edit.cursorPosition = edit.length
                            else
                                edit.select(Math.min(start, edit.length), Math.min(end, edit.length))
                        }
                    }
                }

                Text {
                    objectName: "composerPlaceholder"
                    anchors.left: flick.left
                    anchors.right: flick.right
                    anchors.verticalCenter: flick.verticalCenter
                    visible: edit.length === 0 && edit.preeditText.length === 0
                    textFormat: Text.PlainText
                    text: root.vm.placeholder
                    font.pixelSize: AppTextStyle.live.pixelSize(16)
                    color: AppColors.textTertiary
                    elide: Text.ElideRight
                }
            }

            Row {
                id: sendButtons
                anchors.right: parent.right
                anchors.rightMargin: root.vm.hasText ? 8 : 0
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                spacing: 6
                visible: root.vm.hasText
                width: visible ? implicitWidth : 0

                ComposerRoundButton {
                    objectName: "composerScheduleButton"
                    visible: root.vm.mode !== "edit"
                    iconName: "clock"
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.Strings.tr("composerScheduleSend")
                    onClicked: root.vm.schedule()
                }
                ComposerRoundButton {
                    objectName: "composerSendButton"
                    width: root.vm.paidStarCount < 1 ? 36 : 58
                    filled: true
                    glyph: root.vm.paidStarCount < 1 ? "➤" : "★ x" + root.vm.paidStarCount
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.Strings.tr("composerSend")
                    onClicked: root.vm.send()
                    onSecondaryClicked: {
                        if (root.vm.mode !== "edit")
                            root.vm.schedule()
                    }
                }
            }
        }

        IconStrip {
            objectName: "composerIconStrip"
            width: parent.width - 16
            x: 8
            attachments: root.vm.attachments
        }

        ReplyKeyboard {
            objectName: "composerReplyKeyboard"
            width: parent.width
            visible: root.vm.replyKeyboardRows.length > 0
            rows: root.vm.replyKeyboardRows
            onPressed: (row, column) => root.vm.pressKeyboardButton(row, column)
        }

        EmojiPanel {
            objectName: "composerEmojiPanel"
            width: parent.width
            visible: root.vm.panel === "emoji"
            vm: root.vm
        }

        StickerPanel {
            objectName: "composerStickerPanel"
            width: parent.width
            visible: root.vm.panel === "sticker"
            vm: root.vm
        }

        FunctionPanel {
            objectName: "composerFunctionPanel"
            width: parent.width
            visible: root.vm.panel === "function"
            attachments: root.vm.attachments
        }

        // Panels the function tiles ask for that this build does not have.
        FeaturePlaceholder {
            objectName: "composerFeaturePlaceholder"
            width: parent.width
            visible: root.vm.panel !== "voice" && root.vm.attachments.featurePanel !== ""
            attachments: root.vm.attachments
        }

        VoicePanel {
            objectName: "composerVoicePanel"
            width: parent.width
            visible: root.vm.panel === "voice"
            panel: root.vm.voicePanel
        }
    }

    SenderPicker {
        vm: root.vm
    }

    Loader {
        active: root.vm.linkEditor !== null
        sourceComponent: LinkSheet {
            editor: root.vm.linkEditor
        }
    }

    Loader {
        active: root.vm.attachments.mediaSheet !== null
        sourceComponent: MediaSendSheet {
            sheet: root.vm.attachments.mediaSheet
        }
    }

    Loader {
        active: root.vm.attachments.listComposer !== null
        sourceComponent: ListComposerPage {
            composer: root.vm.attachments.listComposer
        }
    }

    Loader {
        active: root.vm.attachments.botMenuRows.length > 0
        sourceComponent: BotMenuSheet {
            attachments: root.vm.attachments
        }
    }

    Loader {
        active: root.vm.scheduleSheet !== null
        sourceComponent: ScheduleSheet {
            state: root.vm.scheduleSheet
        }
    }

    // The rich text sheet and the location picker cover the window while open.
    Popup {
        parent: Overlay.overlay
        visible: root.vm.richTextComposer !== null
        modal: false
        padding: 0
        closePolicy: Popup.CloseOnEscape
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        background: null
        onClosed: if (root.vm.richTextComposer) root.vm.richTextComposer.cancel()
        contentItem: Loader {
            active: root.vm.richTextComposer !== null
            sourceComponent: RichTextComposerSheet {
                composer: root.vm.richTextComposer
                backdrop: root.backdrop
            }
        }
    }

    Popup {
        parent: Overlay.overlay
        visible: root.vm.locationPicker !== null
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        onClosed: if (root.vm.locationPicker) root.vm.locationPicker.back()
        contentItem: Loader {
            active: root.vm.locationPicker !== null
            sourceComponent: LocationPicker {
                picker: root.vm.locationPicker
            }
        }
    }
}
