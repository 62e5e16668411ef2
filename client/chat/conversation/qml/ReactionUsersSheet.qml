import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers
import Vesk.Chat.Conversation
import Vesk.L10n as L10n

// Who added each reaction of a message: a tab per reaction with its count, then the people
// who chose the selected one. The barrier and Escape close it.
FocusScope {
    id: root
    required property ReactionUsersModel users
    signal closeRequested()

    objectName: "reactionUsersSheet"
    anchors.fill: parent
    z: 20
    focus: true
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
    Keys.onEscapePressed: root.closeRequested()

    Rectangle {
        objectName: "reactionUsersBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.46)
        Accessible.name: L10n.Strings.tr("musicPlayerClose")
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }

    Rectangle {
        id: panel
        width: Math.min(root.width, 760)
        height: Math.min(root.height * 0.62, 560)
        anchors.horizontalCenter: parent.horizontalCenter
        // Rises from below when it opens.
        property real rise: height
        y: root.height - height + rise
        radius: 20
        color: AppColors.background
        border.width: 1
        border.color: AppColors.separator
        NumberAnimation on rise {
            to: 0
            duration: 220
            easing.type: Easing.OutCubic
        }
        MouseArea {
            anchors.fill: parent
        }
        // Square lower corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            height: 20
            color: AppColors.background
        }

        Rectangle {
            id: grabber
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: 38
            height: 4
            radius: 2
            color: AppColors.textTertiary
            opacity: 0.5
        }

        ListView {
            id: tabs
            objectName: "reactionUsersTabs"
            anchors.top: grabber.bottom
            anchors.topMargin: 10
            x: 12
            width: parent.width - 24
            height: 36
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.users.tabs
            delegate: Rectangle {
                id: tab
                objectName: "reactionUsersTab"
                required property var modelData
                required property int index
                readonly property color textColor: modelData.selected ? "white" : AppColors.textSecondary
                width: tabContent.implicitWidth + 24
                height: 32
                y: 2
                radius: 16
                color: modelData.selected ? AppTheme.brand
                    : ThemeController.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.06)
                Behavior on color { ColorAnimation { duration: 140 } }
                Row {
                    id: tabContent
                    anchors.centerIn: parent
                    spacing: 6
                    CustomEmojiView {
                        visible: tab.modelData.customEmojiId !== "0"
                        anchors.verticalCenter: parent.verticalCenter
                        customEmojiKey: tab.modelData.customEmojiId
                        size: 18
                        color: tab.textColor
                    }
                    Text {
                        visible: tab.modelData.customEmojiId === "0"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.text
                        font.pixelSize: 16
                        textFormat: Text.PlainText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.count
                        color: tab.textColor
                        font.pixelSize: 14
                        font.weight: 600
                        textFormat: Text.PlainText
                    }
                }
                TapHandler {
                    onTapped: root.users.selectedIndex = tab.index
                }
            }
        }

        Rectangle {
            id: divider
            anchors.top: tabs.bottom
            anchors.topMargin: 8
            x: 1
            width: parent.width - 2
            height: 1
            color: AppColors.separator
        }

        Item {
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            x: 1
            width: parent.width - 2
            clip: true

            Text {
                objectName: "reactionUsersState"
                anchors.centerIn: parent
                visible: root.users.loading || list.count === 0
                text: L10n.Strings.tr(root.users.loading ? "contactsLoading" : "sharedMediaEmpty")
                color: AppColors.textSecondary
                font.pixelSize: 15
                textFormat: Text.PlainText
            }
            ListView {
                id: list
                objectName: "reactionUsersList"
                anchors.fill: parent
                visible: !root.users.loading
                topMargin: 8
                bottomMargin: 8
                model: root.users
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: DesktopScrollBar {}
                delegate: Item {
                    id: row
                    objectName: "reactionUserRow"
                    required property string name
                    required property var photoFileId
                    required property var date
                    width: ListView.view.width
                    height: 60
                    PhotoAvatar {
                        id: avatar
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        size: 44
                        name: row.name
                        fileId: row.photoFileId
                    }
                    Text {
                        id: dateLabel
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        visible: text !== ""
                        text: Number(row.date) > 0 ? DateText.listLabel(Number(row.date)) : ""
                        color: AppColors.textTertiary
                        font.pixelSize: 13
                        textFormat: Text.PlainText
                    }
                    Text {
                        anchors.left: avatar.right
                        anchors.leftMargin: 12
                        anchors.right: dateLabel.visible ? dateLabel.left : parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: AppColors.textPrimary
                        font.pixelSize: 16
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
