import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A message's text in large type, to select part of it and copy it. It opens with the whole
// text selected; nothing is sent or changed. The barrier and Escape close it.
FocusScope {
    id: root
    property string text: ""
    readonly property alias field: field
    signal closeRequested()

    anchors.fill: parent
    z: 20
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
    Keys.onEscapePressed: root.closeRequested()

    Rectangle {
        objectName: "selectionSheetBarrier"
        anchors.fill: parent
        color: AppColors.barrier
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }

    Rectangle {
        id: panel
        objectName: "selectionSheetPanel"
        width: Math.min(root.width, 760)
        // Grip, gaps and text: the text scrolls rather than push the sheet past the bottom.
        readonly property real chrome: handle.anchors.topMargin + handle.height + scroller.anchors.topMargin + 24
        height: chrome + scroller.height
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        radius: 18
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
            height: 18
            color: AppColors.background
        }

        Rectangle {
            id: handle
            anchors.top: parent.top
            anchors.topMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 4
            radius: 2
            color: AppColors.textTertiary
            opacity: 0.5
        }

        Flickable {
            id: scroller
            anchors.top: handle.bottom
            anchors.topMargin: 24
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 12
            height: Math.max(0, Math.min(field.implicitHeight, (root.Window.height > 0 ? root.Window.height : root.height) * 0.62,
                                         root.height - 24 - panel.chrome))
            contentWidth: width
            contentHeight: field.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            TextEdit {
                id: field
                objectName: "selectionSheetField"
                width: scroller.width - 8
                text: root.text
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 32
                color: AppColors.textPrimary
                selectionColor: AppTheme.brand
                selectedTextColor: "white"
                Component.onCompleted: {
                    field.forceActiveFocus()
                    field.selectAll()
                }
                onCursorRectangleChanged: {
                    const r = cursorRectangle
                    if (r.y < scroller.contentY)
                        scroller.contentY = r.y
                    else if (r.y + r.height > scroller.contentY + scroller.height)
                        scroller.contentY = r.y + r.height - scroller.height
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: mouse => contextMenu.popup()
                }
                Menu {
                    id: contextMenu
                    objectName: "selectionSheetMenu"
                    MenuItem {
                        objectName: "selectionSheetCopy"
                        text: L10n.Strings.tr("messageActionCopy")
                        enabled: field.selectedText.length > 0
                        onTriggered: field.copy()
                    }
                    MenuItem {
                        objectName: "selectionSheetSelectAll"
                        text: L10n.Strings.tr("textSelectAll")
                        onTriggered: field.selectAll()
                    }
                }
            }
        }
    }
}
