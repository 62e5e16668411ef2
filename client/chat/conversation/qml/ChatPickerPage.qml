import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Conversation

// The page on which the user picks a target chat: search, the forward switches when asked
// for, and the chats, archived chats and contacts. The back control closes it without a pick.
Rectangle {
    id: root
    required property ChatPickerModel picker

    objectName: "chatPickerPage"
    color: AppColors.background
    focus: true
    Keys.onEscapePressed: picker.cancel()
    Component.onCompleted: {
        picker.start()
        // The search takes the keys at once.
        Qt.callLater(() => KeyboardFocus.take(field))
    }

    Item {
        id: bar
        width: parent.width
        height: 48
        Item {
            objectName: "chatPickerBack"
            width: 48
            height: 48
            MessageMenuGlyph {
                anchors.centerIn: parent
                icon: "back"
                size: 22
                color: AppColors.accent
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.picker.cancel()
            }
        }
        Text {
            anchors.centerIn: parent
            text: L10n.Strings.tr(root.picker.titleKey)
            font: AppTextStyle.live.bodyFont(600)
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
    }

    Rectangle {
        id: search
        anchors.top: bar.bottom
        x: 12
        width: parent.width - 24
        height: 34
        radius: 17
        color: AppColors.fill
        MessageMenuGlyph {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            icon: "search"
            size: 16
            color: AppColors.textSecondary
        }
        TextInput {
            id: field
            objectName: "chatPickerSearch"
            x: 34
            width: parent.width - 44
            anchors.verticalCenter: parent.verticalCenter
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textPrimary
            clip: true
            focus: true
            onTextEdited: root.picker.query = text
            Text {
                visible: field.text.length === 0
                textFormat: Text.PlainText
                text: L10n.Strings.tr("topicChatSearch")
                font: field.font
                color: AppColors.textTertiary
            }
        }
    }

    Row {
        id: switches
        anchors.top: search.bottom
        anchors.topMargin: visible ? 10 : 0
        x: 12
        spacing: 20
        visible: root.picker.showForwardOptions
        height: visible ? 28 : 0
        Repeater {
            model: [
                {key: "removeCaption", label: L10n.Strings.tr("chatForwardRemoveCaption")},
                {key: "removeSender", label: L10n.Strings.tr("chatForwardRemoveSender")}
            ]
            delegate: Row {
                id: option
                required property var modelData
                readonly property bool on: root.picker[modelData.key]
                objectName: "forwardOption_" + modelData.key
                spacing: 8
                Rectangle {
                    width: 20
                    height: 20
                    radius: 5
                    anchors.verticalCenter: parent.verticalCenter
                    color: option.on ? AppColors.accent : "transparent"
                    border.width: 2
                    border.color: option.on ? AppColors.accent : AppColors.textTertiary
                    MessageMenuGlyph {
                        anchors.centerIn: parent
                        visible: option.on
                        icon: "check"
                        size: 14
                        color: "white"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.modelData.label
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                TapHandler {
                    onTapped: root.picker[option.modelData.key] = !option.on
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "chatPickerList"
        anchors.top: switches.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: root.picker
        delegate: Item {
            id: row
            required property int index
            required property string title
            required property string subtitle
            required property bool squareAvatar
            required property bool savedMessages
            required property var photoFileId
            objectName: "chatPickerRow"
            width: list.width
            height: 60
            Rectangle {
                anchors.fill: parent
                color: rowHover.hovered ? AppColors.hover : "transparent"
            }
            HoverHandler {
                id: rowHover
            }
            Rectangle {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: row.savedMessages
                width: 44
                height: 44
                radius: 22
                color: AppColors.accent
                MessageMenuGlyph {
                    anchors.centerIn: parent
                    icon: "bookmark"
                    size: 22
                    color: "white"
                }
            }
            PhotoAvatar {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.savedMessages
                size: 44
                name: row.title
                fileId: row.photoFileId
                rounded: row.squareAvatar
            }
            Column {
                x: 68
                width: parent.width - 80
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: row.title
                    elide: Text.ElideRight
                    font: AppTextStyle.live.bodyFont(row.savedMessages ? 600 : 500)
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Text {
                    width: parent.width
                    visible: row.subtitle.length > 0
                    text: row.subtitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.picker.pick(row.index)
            }
        }
    }
}
