import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Stickers

// The sticker of a message shown large, with a bar that names its set and opens it.
EscDismissible {
    id: root
    property StackView navigator: null
    // The message's sticker files (0 for none) and its set id as decimal text.
    property real animatedFileId: 0
    property real videoFileId: 0
    property real imageFileId: 0
    property string setId: ""
    readonly property bool hasAnyFile: animatedFileId !== 0 || videoFileId !== 0 || imageFileId !== 0

    objectName: "stickerViewer"
    autofocusOnShow: true
    onDismissed: if (navigator && navigator.depth > 1) navigator.pop()

    function openSet() {
        if (!viewer.hasSet || !navigator)
            return
        navigator.push(Qt.resolvedUrl("StickerSetDetailView.qml"), { setId: viewer.setId, navigator: navigator })
    }

    StickerViewerState {
        id: viewer
        setId: root.setId
    }

    component StickerOf: Item {
        id: stickerOf
        property real placeholderSize: 96
        StickerPreview {
            anchors.fill: parent
            visible: root.hasAnyFile
            fileId: root.animatedFileId !== 0 ? root.animatedFileId : root.videoFileId !== 0 ? root.videoFileId : root.imageFileId
            thumbnailId: root.imageFileId
            isTgs: root.animatedFileId !== 0
            isWebm: root.animatedFileId === 0 && root.videoFileId !== 0
        }
        Rectangle {
            visible: !root.hasAnyFile
            anchors.centerIn: parent
            width: stickerOf.placeholderSize
            height: stickerOf.placeholderSize
            radius: stickerOf.placeholderSize / 4
            color: AppTheme.brand
            Text {
                anchors.centerIn: parent
                text: "☺"
                color: "white"
                font.pixelSize: stickerOf.placeholderSize * 0.6
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    NavHeader {
        id: header
        navigator: root.navigator
        title: ""
        trailing: Row {
            spacing: 22
            AppIcon { icon: "reply"; size: 24; color: AppColors.textPrimary }
            AppIcon { icon: "more"; size: 24; color: AppColors.textPrimary }
        }
    }

    StickerOf {
        objectName: "stickerViewerLarge"
        width: Math.min(320, parent.width - 32)
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        y: header.height + (parent.height - header.height - bar.height - height) / 2
    }

    Rectangle {
        id: bar
        objectName: "stickerSetBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 92
        color: AppColors.card

        Rectangle {
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }
        Row {
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            spacing: 0

            StickerOf {
                width: 58
                height: 58
                placeholderSize: 34
                anchors.verticalCenter: parent.verticalCenter
            }
            Item { width: 14; height: 1 }
            Text {
                objectName: "stickerSetTitle"
                width: parent.width - 58 - 14 - (trailingLabel.visible ? trailingLabel.width + 12 : 0)
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: viewer.setTitle
                color: AppColors.textPrimary
                font.pixelSize: 18
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                id: trailingLabel
                visible: viewer.hasSet
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 12
                spacing: 8
                Text {
                    objectName: "stickerSetState"
                    textFormat: Text.PlainText
                    text: viewer.installed ? L10n.Strings.tr("stickerViewerInCollection") : L10n.Strings.tr("stickerViewerView")
                    color: AppColors.textSecondary
                    font.pixelSize: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppIcon {
                    icon: "forward"
                    size: 18
                    color: AppColors.textTertiary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        TapHandler {
            onTapped: root.openSet()
        }
    }
}
