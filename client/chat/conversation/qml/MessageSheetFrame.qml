import QtQuick
import Vesk.Theme
import Vesk.Components

// A sheet that rises from the bottom edge over a dimmed screen: a grab handle, a title row
// with a close button, a divider, then the content. The barrier, the close button and
// Escape ask to close it.
FocusScope {
    id: root
    property bool shown: false
    property string title: ""
    property string icon: ""
    // The most of the screen's height it takes.
    property real heightFraction: 0.78
    // Sized to the content below that limit; else always at the limit.
    property bool fitContent: false
    property real contentHeight: 0
    property real cornerRadius: 20
    property real handleWidth: 38
    default property alias content: body.data
    readonly property alias panel: panel
    signal closeRequested()

    anchors.fill: parent
    visible: shown
    z: 20
    focus: shown
    onShownChanged: if (shown) forceActiveFocus()
    Component.onCompleted: if (shown) forceActiveFocus()
    // Escape closes the sheet, not the page under it.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
    Keys.onEscapePressed: root.closeRequested()

    Rectangle {
        objectName: "sheetBarrier"
        anchors.fill: parent
        color: AppColors.barrier
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        readonly property real limit: root.height * root.heightFraction
        width: Math.min(root.width, 760)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        height: root.fitContent ? Math.min(limit, top.height + root.contentHeight) : limit
        radius: root.cornerRadius
        color: AppColors.background
        border.width: 1
        border.color: AppColors.separator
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
            height: root.cornerRadius
            color: AppColors.background
        }

        Column {
            id: top
            width: parent.width
            Item { width: 1; height: 8 }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.handleWidth
                height: 4
                radius: 2
                color: AppColors.textTertiary
                opacity: 0.5
            }
            Item {
                width: parent.width
                height: 48
                SheetGlyph {
                    id: titleIcon
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    size: 22
                    icon: root.icon
                    visible: root.icon !== ""
                    color: AppTheme.brand
                }
                Text {
                    objectName: "sheetTitle"
                    anchors.left: titleIcon.visible ? titleIcon.right : parent.left
                    anchors.leftMargin: titleIcon.visible ? 10 : 18
                    anchors.right: closeButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title
                    font.pixelSize: 18
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Rectangle {
                    id: closeButton
                    objectName: "sheetCloseButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: 16
                    color: closeArea.containsMouse ? AppColors.hover : "transparent"
                    SheetGlyph {
                        anchors.centerIn: parent
                        size: 20
                        icon: "close"
                        color: AppColors.textSecondary
                    }
                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.closeRequested()
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: AppColors.separator
            }
        }

        // Inside the panel's border.
        Item {
            id: body
            x: 1
            anchors.top: top.bottom
            anchors.bottom: parent.bottom
            width: parent.width - 2
            clip: true
        }
    }
}
