import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The poll and checklist page over the chat wallpaper: the header with Send, the title
// card, one row per entry with the add row, and the limits note.
Popup {
    id: root
    required property ListComposerModel composer

    parent: Overlay.overlay
    modal: true
    visible: true
    closePolicy: Popup.CloseOnEscape
    onClosed: root.composer.close()
    width: parent ? parent.width : 480
    height: parent ? parent.height : 640
    padding: 0
    focus: true
    background: ChatWallpaperLayer { PopupPressGuard {} }

    Component.onCompleted: Qt.callLater(() => titleField.forceActiveFocus())

    Connections {
        target: root.composer
        function onAdded(index) {
            Qt.callLater(() => {
                const row = rows.itemAt(index)
                if (row)
                    row.focusField()
            })
        }
    }

    contentItem: Item {
        NavHeader {
            id: header
            objectName: "listComposerHeader"
            z: 1
            title: root.composer.pageTitle
            onBack: () => root.composer.close()
            topInset: 0
            trailing: Text {
                id: sendControl
                objectName: "listComposerSend"
                activeFocusOnTab: true
                Keys.onReturnPressed: root.composer.send()
                Keys.onEnterPressed: root.composer.send()
                Keys.onSpacePressed: root.composer.send()
                FocusRing { target: sendControl }
                textFormat: Text.PlainText
                text: L10n.Strings.tr("composerSend")
                font.pixelSize: AppTextStyle.live.pixelSize(16)
                font.weight: Font.DemiBold
                color: AppTheme.brand
                opacity: root.composer.canSend ? 1 : 0.4
                TapHandler { onTapped: root.composer.send() }
            }
        }

        Flickable {
            id: flick
            objectName: "listComposerFlick"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: body.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: body
                y: 16
                width: Math.min(flick.width - 24, 640)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16

                SettingsCard {
                    width: parent.width
                    Item {
                        width: parent.width
                        height: Math.max(52, titleField.implicitHeight + 28)
                        TextArea {
                            id: titleField
                            objectName: "listComposerTitle"
                            x: 14
                            width: parent.width - 28
                            anchors.verticalCenter: parent.verticalCenter
                            placeholderText: root.composer.titleHint
                            placeholderTextColor: AppColors.textTertiary
                            color: AppColors.textPrimary
                            font.pixelSize: AppTextStyle.live.pixelSize(16)
                            wrapMode: TextEdit.Wrap
                            background: null
                            padding: 0
                            text: root.composer.title
                            onTextChanged: root.composer.title = text
                            // The question wraps up to three lines; a checklist title is one.
                            Keys.onPressed: event => {
                                const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                if (enter && (root.composer.titleLines === 1 || lineCount >= root.composer.titleLines))
                                    event.accepted = true
                            }
                            // Tab moves to the next field instead of typing a tab.
                            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        }
                    }
                }

                SettingsCard {
                    width: parent.width
                    Repeater {
                        id: rows
                        model: root.composer
                        delegate: Item {
                            id: row
                            required property int index
                            required property string text
                            required property string hint
                            required property bool duplicate
                            objectName: "listComposerRow"
                            width: parent ? parent.width : 0
                            height: 52
                            function focusField() { entryField.forceActiveFocus() }
                            Text {
                                id: taskIcon
                                x: 14
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.composer.kind === "checklist"
                                width: visible ? 22 : 0
                                text: "☐"
                                font.pixelSize: AppTextStyle.live.pixelSize(20)
                                color: AppColors.textTertiary
                            }
                            TextField {
                                id: entryField
                                objectName: "listComposerEntry"
                                anchors.left: taskIcon.right
                                anchors.leftMargin: taskIcon.visible ? 10 : 14
                                anchors.right: removeButton.visible ? removeButton.left : parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                placeholderText: row.hint
                                placeholderTextColor: AppColors.textTertiary
                                color: row.duplicate ? AppTheme.tagRed : AppColors.textPrimary
                                font.pixelSize: AppTextStyle.live.pixelSize(16)
                                maximumLength: root.composer.entryLengthMax
                                background: null
                                padding: 0
                                text: row.text
                                onTextEdited: root.composer.setEntry(row.index, text)
                                onAccepted: root.composer.add()
                                // From the last entry Tab adds a new one, or goes on to Send
                                // when none can be added; never back to the title.
                                Keys.onTabPressed: event => {
                                    if (row.index < rows.count - 1) {
                                        event.accepted = false
                                        return
                                    }
                                    if (text.trim().length > 0 && root.composer.canAdd)
                                        root.composer.add()
                                    else
                                        sendControl.forceActiveFocus(Qt.TabFocusReason)
                                }
                            }
                            AbstractButton {
                                id: removeButton
                                objectName: "listComposerRemove"
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.composer.canRemove
                                width: 28
                                height: 28
                                focusPolicy: Qt.NoFocus
                                background: Rectangle { radius: 14; color: AppTheme.tagRed }
                                contentItem: Text {
                                    text: "−"
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font.pixelSize: AppTextStyle.live.pixelSize(18)
                                    font.weight: Font.Bold
                                    color: "white"
                                }
                                onClicked: root.composer.remove(row.index)
                            }
                            InsetDivider {
                                anchors.bottom: parent.bottom
                                indent: 14
                            }
                        }
                    }
                    Item {
                        objectName: "listComposerAdd"
                        width: parent.width
                        height: 52
                        opacity: root.composer.canAdd ? 1 : 0.4
                        Row {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Text {
                                text: "+"
                                font.pixelSize: AppTextStyle.live.pixelSize(22)
                                color: AppTheme.brand
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: root.composer.addLabel
                                font.pixelSize: AppTextStyle.live.pixelSize(16)
                                color: AppTheme.brand
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        TapHandler {
                            enabled: root.composer.canAdd
                            onTapped: root.composer.add()
                        }
                    }
                }

                Text {
                    objectName: "listComposerProblem"
                    x: 14
                    width: parent.width - 28
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    text: root.composer.problem
                    wrapMode: Text.Wrap
                    font.pixelSize: AppTextStyle.live.pixelSize(13)
                    color: AppTheme.tagRed
                }
                Text {
                    x: 14
                    width: parent.width - 28
                    textFormat: Text.PlainText
                    text: root.composer.note
                    wrapMode: Text.Wrap
                    font.pixelSize: AppTextStyle.live.pixelSize(13)
                    color: AppColors.textSecondary
                }
            }
        }
    }
}
