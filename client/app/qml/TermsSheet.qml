import QtQuick
import Vesk.App
import QtQuick.Controls
import QtQuick.Layouts

// The terms sheet of the first launch: it closes only when the terms are accepted.
Popup {
    id: sheet
    objectName: "termsSheet"
    required property FirstLaunchTermsGateViewModel model

    modal: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 24

    background: Rectangle {
        radius: 16
        color: "white"
    }

    Component {
        id: legalPage
        LegalDocumentView {}
    }

    function openDocument(document) {
        const page = legalPage.createObject(sheet.parent, {document: document})
        page.closed.connect(page.destroy)
        page.open()
    }

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: sheet.model.title
            font.pixelSize: 22
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#3C3C43"
            text: sheet.model.body
        }

        ItemDelegate {
            Layout.fillWidth: true
            objectName: "privacyRow"
            text: sheet.model.privacyLabel
            onClicked: sheet.openDocument(LegalDocument.Privacy)
        }

        ItemDelegate {
            Layout.fillWidth: true
            objectName: "termsRow"
            text: sheet.model.termsLabel
            onClicked: sheet.openDocument(LegalDocument.Terms)
        }

        ItemDelegate {
            Layout.fillWidth: true
            objectName: "serviceTermsRow"
            text: sheet.model.serviceTermsLabel
            onClicked: Qt.openUrlExternally("https://telegram.org/tos")
        }

        Button {
            Layout.fillWidth: true
            objectName: "acceptButton"
            text: sheet.model.acceptLabel
            highlighted: true
            onClicked: sheet.model.accept()
        }
    }
}
