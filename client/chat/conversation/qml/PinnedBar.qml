import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Conversation

// The pinned-message bar: a pin mark, the message on one line, arrows through the chat's
// pinned messages and a close mark. The pin mark opens the list of pinned messages; a tap
// elsewhere scrolls to the message.
Rectangle {
    id: root
    required property PinnedBarModel pinned
    // The visible range of the transcript, so that a tap on a message on screen stays put.
    property var firstVisibleMessageId: 0
    property var lastVisibleMessageId: 0
    // The pin mark was tapped.
    signal listRequested()

    // The model may go first when the screen closes.
    visible: pinned !== null && pinned.visible
    implicitHeight: 48
    height: 48
    radius: 14
    color: AppColors.background
    border.color: AppColors.separator
    border.width: 1

    // The message area; the controls on the right have their own taps.
    Item {
        objectName: "pinnedOpenArea"
        anchors.left: parent.left
        anchors.right: controls.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        TapHandler {
            onTapped: root.pinned.open(root.firstVisibleMessageId, root.lastVisibleMessageId)
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Rectangle {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: 28
        radius: 1.5
        color: AppTheme.brand
    }
    ConversationGlyph {
        id: pin
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        icon: "pin"
        size: 20
        color: AppTheme.brand
    }
    // Above the message area, so that its tap is the pin mark's alone.
    MouseArea {
        objectName: "pinnedListButton"
        x: 10
        width: pin.x + pin.width + 4 - x
        height: parent.height
        cursorShape: Qt.PointingHandCursor
        onClicked: root.listRequested()
    }
    Text {
        objectName: "pinnedText"
        anchors.left: pin.right
        anchors.leftMargin: 10
        anchors.right: controls.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.pinned ? root.pinned.text : ""
        font: AppTextStyle.live.footnoteFont()
        color: AppColors.textPrimary
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Column {
            visible: root.pinned !== null && root.pinned.showArrows
            anchors.verticalCenter: parent.verticalCenter
            PinnedNavButton {
                objectName: "pinnedPrevious"
                icon: "chevronUp"
                active: root.pinned !== null && root.pinned.canGoPrevious
                onClicked: root.pinned.goPrevious()
            }
            PinnedNavButton {
                objectName: "pinnedNext"
                icon: "chevronDown"
                active: root.pinned !== null && root.pinned.canGoNext
                onClicked: root.pinned.goNext()
            }
        }
        PinnedNavButton {
            objectName: "pinnedClose"
            anchors.verticalCenter: parent.verticalCenter
            height: 32
            width: 32
            icon: "close"
            glyphSize: 18
            onClicked: root.pinned.dismiss()
        }
    }

    component PinnedNavButton: Item {
        id: button
        property string icon: ""
        property real glyphSize: 16
        // A disabled arrow is faint and ignores taps.
        property bool active: true
        signal clicked()
        width: 28
        height: 20
        opacity: active ? 1 : 0.28
        ConversationGlyph {
            anchors.centerIn: parent
            icon: button.icon
            size: button.glyphSize
            color: AppColors.textSecondary
        }
        TapHandler {
            onTapped: if (button.active) button.clicked()
        }
    }
}
