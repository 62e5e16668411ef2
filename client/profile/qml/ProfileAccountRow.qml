import QtQuick
import Vesk.Theme
import Vesk.Components

// One signed-in account: avatar, name, phone line, unread count and the active check. A
// tap switches to it; a long press or a secondary click asks to remove it.
Item {
    id: root
    property string name: ""
    property string phone: ""
    property string photoPath: ""
    property int unread: 0
    property bool active: false
    signal tapped()
    signal removeRequested()

    implicitHeight: 56
    width: parent ? parent.width : 0

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        visible: root.active
        radius: 16
        color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.08)
        border.width: 0.5
        border.color: AppColors.separator
    }
    Item {
        id: avatar
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        ClippedImage {
            anchors.fill: parent
            visible: root.photoPath !== ""
            source: root.photoPath !== "" ? "file://" + root.photoPath : ""
            sourceSize: Qt.size(Math.ceil(36 * Screen.devicePixelRatio), Math.ceil(36 * Screen.devicePixelRatio))
            cornerRadius: 18
            cover: true
        }
        PhotoAvatar {
            anchors.fill: parent
            visible: root.photoPath === ""
            size: 36
            name: root.name
        }
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.name
            font.pixelSize: 15
            color: AppColors.textPrimary
            elide: Text.ElideRight
        }
        Text {
            objectName: "accountPhone"
            width: parent.width
            visible: text !== ""
            textFormat: Text.PlainText
            text: root.phone
            font.pixelSize: 12
            color: AppColors.textSecondary
            elide: Text.ElideRight
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        UnreadBadge {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.unread > 0
            count: root.unread
        }
        AppIcon {
            objectName: "accountActiveCheck"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.active
            icon: "check"
            size: 16
            color: AppTheme.brand
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => mouse.button === Qt.RightButton ? root.removeRequested() : root.tapped()
        onPressAndHold: root.removeRequested()
    }
}
