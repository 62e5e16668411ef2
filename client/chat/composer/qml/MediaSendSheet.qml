import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.Chat.Media
import Vesk.L10n as L10n

// The media send sheet: a dark page over the window with the preview, the thumbnail strip,
// the Compress / Original / Send as file choice, Edit, the caption and the send button.
// Only the close button, Escape, removing the last item and sending close it. Edit opens the
// image editor over it on the current photo.
Popup {
    id: root
    required property MediaSendSheetModel sheet

    parent: Overlay.overlay
    modal: true
    visible: true
    closePolicy: Popup.CloseOnEscape
    onClosed: root.sheet.close()
    readonly property real windowWidth: parent ? parent.width : 800
    readonly property real windowHeight: parent ? parent.height : 600
    width: Math.min(720, Math.max(360, windowWidth * 0.72), windowWidth - 16)
    height: Math.max(420, windowHeight * 0.86)
    x: (windowWidth - width) / 2
    y: (windowHeight - height) / 2
    padding: 0
    focus: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    background: Rectangle {
        PopupPressGuard {}
        color: "#17181c"
        radius: 20
    }

    component Chip: AbstractButton {
        id: chip
        property bool selected: false
        height: 32
        leftPadding: 14
        rightPadding: 14
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            radius: 16
            color: chip.selected ? AppTheme.brand : Qt.rgba(1, 1, 1, 0.1)
            Behavior on color { ColorAnimation { duration: 150 } }
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: chip.text
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: AppTextStyle.live.pixelSize(13)
            font.weight: chip.selected ? Font.DemiBold : Font.Medium
            color: "white"
        }
    }

    contentItem: Item {
        Column {
            anchors.fill: parent

            Item {
                id: topBar
                width: parent.width
                height: 52
                AbstractButton {
                    objectName: "sendSheetClose"
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    focusPolicy: Qt.NoFocus
                    contentItem: AppIcon { icon: "close"; size: 20; color: "white" }
                    onClicked: root.sheet.close()
                }
                Text {
                    objectName: "sendSheetTitle"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.sheet.title
                    font.pixelSize: AppTextStyle.live.pixelSize(17)
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }

            MediaSendPreview {
                objectName: "sendSheetPreview"
                width: parent.width
                height: parent.height - topBar.height - strip.height - toolbar.height - captionBar.height
                        - sendBar.height
                sheet: root.sheet
            }

            ListView {
                id: strip
                objectName: "sendSheetStrip"
                visible: root.sheet.count >= 2
                width: parent.width
                height: visible ? 84 : 0
                leftMargin: 12
                rightMargin: 12
                topMargin: 8
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: root.sheet
                currentIndex: root.sheet.currentIndex
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                delegate: Item {
                    id: cell
                    required property int index
                    required property string kind
                    required property url thumb
                    required property bool current
                    objectName: "sendSheetThumb"
                    width: 68
                    height: 68
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.08)
                        Image {
                            id: thumb
                            anchors.fill: parent
                            // Inside the rounded border's corners.
                            anchors.margins: 2
                            visible: cell.kind !== "document" && status === Image.Ready
                            source: cell.kind === "photo" || cell.kind === "animation" ? cell.thumb : ""
                            // Fitted inside, then cropped to the cell: the short side stays sharp.
                            sourceSize: Qt.size(272, 272)
                            asynchronous: true
                            fillMode: Image.PreserveAspectCrop
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: !thumb.visible
                            textFormat: Text.PlainText
                            text: cell.kind === "document" ? "📄" : cell.kind === "photo" ? "🖼" : "🎬"
                            font.pixelSize: AppTextStyle.live.pixelSize(26)
                            color: "white"
                        }
                        // A drawn mark on a dark disc: outlined text takes its glyphs as
                        // alpha masks, which a colour emoji font overruns on the GL renderer.
                        Rectangle {
                            objectName: "sendSheetThumbPlay"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 4
                            visible: cell.kind === "video" || cell.kind === "animation"
                            width: 18
                            height: 18
                            radius: 9
                            color: Qt.rgba(0, 0, 0, 0.5)
                            AppIcon { anchors.centerIn: parent; icon: "play"; size: 12; color: "white" }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: "transparent"
                        border.width: cell.current ? 3 : 1
                        border.color: cell.current ? AppTheme.brand : Qt.rgba(1, 1, 1, 0.25)
                    }
                    TapHandler {
                        acceptedButtons: Qt.LeftButton
                        onTapped: root.sheet.select(cell.index)
                        onLongPressed: root.sheet.removeAt(cell.index)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: root.sheet.removeAt(cell.index)
                    }
                    AbstractButton {
                        objectName: "sendSheetRemove"
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: -4
                        width: 22
                        height: 22
                        focusPolicy: Qt.NoFocus
                        background: Rectangle { radius: 11; color: "#3a3b40"; border.color: "#17181c"; border.width: 2 }
                        contentItem: Text {
                            text: "✕"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: AppTextStyle.live.pixelSize(10)
                            color: "white"
                        }
                        onClicked: root.sheet.removeAt(cell.index)
                    }
                }
            }

            Item {
                id: toolbar
                width: parent.width
                height: 52
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Chip {
                        objectName: "chipCompress"
                        visible: root.sheet.showsQuality
                        text: L10n.Strings.tr("mediaSendCompress")
                        selected: !root.sheet.sendAsFile && root.sheet.quality === "compressed"
                        onClicked: root.sheet.selectCompressed()
                    }
                    Chip {
                        objectName: "chipOriginal"
                        visible: root.sheet.showsQuality
                        text: L10n.Strings.tr("mediaSendOriginal")
                        selected: !root.sheet.sendAsFile && root.sheet.quality === "original"
                        onClicked: root.sheet.selectOriginal()
                    }
                    Chip {
                        objectName: "chipAsFile"
                        text: L10n.Strings.tr("mediaSendAsFile")
                        selected: root.sheet.sendAsFile
                        onClicked: root.sheet.selectSendAsFile()
                    }
                }
                AbstractButton {
                    objectName: "sendSheetEdit"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.sheet.canEditCurrent
                    height: 32
                    focusPolicy: Qt.NoFocus
                    contentItem: Row {
                        spacing: 6
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; icon: "pencil"; size: 16; color: "white" }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: L10n.Strings.tr("mediaSendEdit")
                            font.pixelSize: AppTextStyle.live.pixelSize(14)
                            color: "white"
                        }
                    }
                    onClicked: root.sheet.editCurrent()
                }
            }

            Item {
                id: captionBar
                width: parent.width
                height: captionBox.height + 8
                Rectangle {
                    id: captionBox
                    x: 12
                    width: parent.width - 24
                    height: Math.min(Math.max(caption.contentHeight, captionMetrics.height), captionMetrics.height * 4) + 20
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.08)
                    FontMetrics { id: captionMetrics; font: caption.font }
                    Flickable {
                        id: captionFlick
                        anchors.fill: parent
                        anchors.margins: 10
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        contentHeight: caption.contentHeight
                        clip: true
                        TextEdit {
                            id: caption
                            objectName: "sendSheetCaption"
                            width: captionFlick.width
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: AppTextStyle.live.pixelSize(15)
                            color: "white"
                            selectByMouse: true
                            text: root.sheet.caption
                            onTextChanged: root.sheet.caption = text
                            Keys.onPressed: event => {
                                if (root.sheet.handleCaptionKey(event.key, event.modifiers))
                                    event.accepted = true
                            }
                        }
                    }
                    Text {
                        anchors.left: captionFlick.left
                        anchors.verticalCenter: parent.verticalCenter
                        visible: caption.length === 0
                        textFormat: Text.PlainText
                        text: L10n.Strings.tr("imageEditDescriptionPlaceholder")
                        font.pixelSize: AppTextStyle.live.pixelSize(15)
                        color: Qt.rgba(1, 1, 1, 0.45)
                    }
                }
            }

            Item {
                id: sendBar
                width: parent.width
                height: 64
                AbstractButton {
                    objectName: "sendSheetSend"
                    x: 12
                    width: parent.width - 24
                    height: 48
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    background: Rectangle { radius: 14; color: AppTheme.brand }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: root.sheet.title
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: AppTextStyle.live.pixelSize(16)
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    onClicked: root.sheet.send()
                }
            }
        }

        Rectangle {
            objectName: "sendSheetDropLayer"
            anchors.fill: parent
            radius: 20
            visible: root.sheet.dragging
            color: Qt.rgba(0, 0, 0, 0.6)
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: L10n.Strings.tr("composerDropToSend")
                font.pixelSize: AppTextStyle.live.pixelSize(18)
                font.weight: Font.DemiBold
                color: "white"
            }
        }

        DropArea {
            anchors.fill: parent
            onEntered: drag => {
                drag.accepted = drag.hasUrls
                root.sheet.dragging = drag.hasUrls
            }
            onExited: root.sheet.dragging = false
            onDropped: drop => root.sheet.appendDroppedUrls(drop.urls)
        }
    }

    // The image editor on the photo the sheet asked for, as a media page over the sheet that
    // only its own close, Escape and Done leave; Done hands the edited copy to the sheet.
    Connections {
        target: root.sheet
        function onEditRequested(path) {
            editor.path = path
            editor.open()
        }
    }
    Popup {
        id: editor
        objectName: "sendSheetEditor"
        property string path: ""
        readonly property var bounds: DesktopHelpers.mediaBounds(root.windowWidth, root.windowHeight, 0.9, 780, 0.82)
        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        anchors.centerIn: Overlay.overlay
        width: Math.max(bounds.minWidth, bounds.maxWidth)
        height: Math.max(bounds.minHeight, bounds.maxHeight)
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0x8C / 255) }
        background: Rectangle { radius: 14; color: "black" }
        contentItem: Loader {
            active: editor.visible
            sourceComponent: ImageEditView {
                path: editor.path
                avatarMode: false
                onFinished: edited => {
                    root.sheet.setEditedPath(edited)
                    editor.close()
                }
                onClosed: editor.close()
            }
        }
    }
}
