import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Profile
import Vesk.L10n as L10n

// The emoji status sheet from the bottom of the window: the suggested statuses, the packs
// of a premium account as tabs, a duration, and clearing a present status.
Popup {
    id: root
    objectName: "emojiStatusPicker"
    // The present status as decimal text.
    property string currentStatus: "0"
    // The item whose window shows a failure toast.
    property Item context: null
    readonly property alias model: picker

    parent: Overlay.overlay
    modal: true
    focus: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 560) : 480
    height: parent ? Math.round(parent.height * 0.6) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    EmojiStatusPickerModel {
        id: picker
        currentStatus: root.currentStatus
        page: root.context
        onFinished: root.close()
    }
    onAboutToShow: picker.open()
    onClosed: picker.dismiss()

    background: Rectangle {
        PopupPressGuard {}
        color: AppColors.background
        radius: 16
        border.width: 0.5
        border.color: AppColors.separator
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: parent.color
        }
    }

    contentItem: Item {
        Item {
            id: headerRow
            width: parent.width
            height: 48
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: L10n.Strings.tr("emojiStatusSetTitle")
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: AppColors.textPrimary
            }
            Text {
                objectName: "emojiStatusClear"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: picker.hasStatus
                textFormat: Text.PlainText
                text: L10n.Strings.tr("emojiStatusClear")
                font.pixelSize: 14
                color: AppTheme.tagRed
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: picker.clear()
                }
            }
        }
        // How long the status stays.
        Flow {
            id: durations
            anchors.top: headerRow.bottom
            x: 12
            width: parent.width - 24
            spacing: 6
            Repeater {
                model: picker.durationLabels
                delegate: Rectangle {
                    id: chip
                    required property int index
                    required property string modelData
                    objectName: "emojiStatusDuration" + index
                    height: 28
                    width: chipText.implicitWidth + 20
                    radius: 14
                    color: picker.duration === index ? AppTheme.brand : AppColors.surface
                    border.width: 0.5
                    border.color: AppColors.separator
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: chip.modelData
                        font.pixelSize: 12
                        color: picker.duration === chip.index ? "white" : AppColors.textPrimary
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: picker.duration = chip.index
                    }
                }
            }
        }
        Item {
            id: body
            anchors.top: durations.bottom
            anchors.topMargin: 8
            anchors.bottom: tabStrip.visible ? tabStrip.top : parent.bottom
            x: 12
            width: parent.width - 24
            Spinner {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: picker.selectedTab === 0 && !picker.optionsLoaded
            }
            Text {
                objectName: "emojiStatusEmpty"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text !== ""
                textFormat: Text.PlainText
                text: picker.emptyText
                font.pixelSize: 13
                color: AppColors.textSecondary
            }
            GridView {
                id: grid
                objectName: "emojiStatusGrid"
                anchors.fill: parent
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                clip: true
                cellWidth: Math.floor(width / 6)
                cellHeight: cellWidth
                model: picker.cells
                ScrollBar.vertical: DesktopScrollBar {}
                delegate: Item {
                    id: cell
                    required property int index
                    required property var modelData
                    objectName: "emojiStatusCell" + index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    Loader {
                        anchors.centerIn: parent
                        width: 34
                        height: 34
                        source: "qrc:/qt/qml/Vesk/Chat/Stickers/CustomEmojiView.qml"
                        onLoaded: {
                            item.size = 34
                            item.color = AppColors.textPrimary
                            item.customEmojiKey = cell.modelData
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: picker.pick(cell.index)
                    }
                }
            }
        }
        Rectangle {
            id: tabStrip
            objectName: "emojiStatusTabs"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 54
            visible: picker.packTabs.length > 0
            color: "transparent"
            Rectangle {
                width: parent.width
                height: 0.5
                color: AppColors.separator
            }
            ListView {
                anchors.fill: parent
                anchors.leftMargin: 8
                orientation: ListView.Horizontal
                spacing: 2
                model: picker.packTabs.length + 1
                delegate: Rectangle {
                    id: tab
                    required property int index
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    width: 42
                    height: 42
                    radius: 10
                    color: picker.selectedTab === index ? AppColors.selection : "transparent"
                    PathGlyph {
                        anchors.centerIn: parent
                        visible: tab.index === 0
                        width: 22
                        height: 22
                        filled: true
                        color: picker.selectedTab === 0 ? AppTheme.brand : AppColors.textSecondary
                        path: "M 12 3 L 14.6 8.8 L 21 9.5 L 16.2 13.8 L 17.6 20 L 12 16.8 L 6.4 20 L 7.8 13.8 L 3 9.5 L 9.4 8.8 Z"
                    }
                    TDImage {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        visible: tab.index > 0 && picker.packTabs[tab.index - 1].coverFileId > 0
                        fileId: tab.index > 0 ? picker.packTabs[tab.index - 1].coverFileId : 0
                        borderRadius: 4
                        cover: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: picker.selectedTab = tab.index
                    }
                }
            }
        }
    }
}
