import QtQuick
import Vesk.Legal
import QtQuick.Controls
import QtQuick.Layouts

// A full page with one legal document; closing it returns to what was below.
Popup {
    id: page
    objectName: "legalDocumentView"
    property alias document: viewModel.document

    LegalDocumentViewModel {
        id: viewModel
    }

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 0

    background: Rectangle {
        color: "#F2F2F7"
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Layout.leftMargin: 8
            Layout.rightMargin: 8

            ToolButton {
                objectName: "backButton"
                text: "‹"
                font.pixelSize: 24
                onClicked: page.close()
            }
            Label {
                Layout.fillWidth: true
                text: viewModel.title
                font.pixelSize: 17
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            Item {
                Layout.preferredWidth: 40
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: viewModel.status === LegalDocumentViewModel.Loading
                running: visible
            }

            Label {
                anchors.fill: parent
                anchors.margins: 24
                visible: viewModel.status === LegalDocumentViewModel.Failed
                text: viewModel.errorText
                color: "#8E8E93"
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            ScrollView {
                id: scroll
                anchors.fill: parent
                visible: viewModel.status === LegalDocumentViewModel.Loaded
                contentWidth: availableWidth

                TextEdit {
                    objectName: "documentText"
                    width: scroll.availableWidth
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
                    font.pointSize: 14
                    color: "#1C1C1E"
                }
            }
        }
    }
}
