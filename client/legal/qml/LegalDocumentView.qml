import QtQuick
import Vesk.Legal
import Vesk.Theme
import Vesk.Components
import QtQuick.Templates as T

// A full page with one legal document, its text shown as it is stored, over the chat
// wallpaper; the back control or Escape returns to what was below.
T.Popup {
    id: page
    objectName: "legalDocumentView"
    property alias document: viewModel.document

    LegalDocumentViewModel {
        id: viewModel
        // The lines are spaced once the view has the new text.
        onStatusChanged: Qt.callLater(() => viewModel.spaceLines(body.textDocument))
    }

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 0
    onOpened: KeyboardFocus.take(flick)

    background: ChatWallpaperLayer {
        PopupPressGuard {}
        objectName: "documentWallpaper"
    }
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.07)
    }

    contentItem: Item {
        Item {
            id: bar
            width: parent.width
            height: 48

            DesktopClickable {
                objectName: "backButton"
                x: 8
                width: 40
                height: 40
                radius: 20
                anchors.verticalCenter: parent.verticalCenter
                onTapped: page.close()
                AppIcon {
                    anchors.centerIn: parent
                    icon: "back"
                    size: 22
                    color: AppColors.textPrimary
                }
            }
            Text {
                objectName: "documentTitle"
                anchors.centerIn: parent
                width: parent.width - 112
                text: viewModel.title
                font: AppTextStyle.live.titleFont(600)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            InsetDivider {
                anchors.bottom: parent.bottom
                indent: 0
            }
        }

        Spinner {
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: viewModel.status === LegalDocumentViewModel.Loading
        }

        Text {
            anchors.fill: parent
            anchors.margins: 24
            visible: viewModel.status === LegalDocumentViewModel.Failed
            text: viewModel.errorText
            color: AppColors.textSecondary
            font: AppTextStyle.live.footnoteFont()
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }

        Flickable {
            id: flick
            objectName: "documentScroll"
            anchors.top: bar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: viewModel.status === LegalDocumentViewModel.Loaded
            contentWidth: width
            contentHeight: body.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: DesktopScrollBar {}

            // Arrow and page keys scroll as well.
            Keys.onUpPressed: flick.scrollBy(-48)
            Keys.onDownPressed: flick.scrollBy(48)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                    flick.scrollBy((event.key === Qt.Key_PageUp ? -1 : 1) * flick.height * 0.85)
                    event.accepted = true
                } else if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                    flick.contentY = event.key === Qt.Key_Home ? 0 : Math.max(0, flick.contentHeight - flick.height)
                    event.accepted = true
                }
            }
            function scrollBy(delta) {
                contentY = Math.max(0, Math.min(contentY + delta, Math.max(0, contentHeight - height)))
            }
            // The selectable text takes the wheel from the flickable otherwise.
            WheelHandler {
                target: null
                onWheel: event => flick.scrollBy(-(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 60))
            }

            TextEdit {
                id: body
                objectName: "documentText"
                width: flick.width
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 32
                text: viewModel.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                activeFocusOnPress: false
                cursorVisible: false
                wrapMode: TextEdit.Wrap
                font: Qt.font({family: AppTextStyle.live.bodyFont().family, pixelSize: 14})
                color: AppColors.textPrimary
                selectionColor: FrostedStyle.opacity(AppTheme.brand, 0.3)
                selectedTextColor: AppColors.textPrimary
                Component.onCompleted: viewModel.spaceLines(textDocument)
            }
        }
    }
}
