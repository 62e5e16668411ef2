import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.App
import Vesk.L10n as L10n

// The terms sheet opened for reading: a tap outside closes it, and accepting only closes it.
Popup {
    id: sheet
    objectName: "loginTermsSheet"

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 24 : 480, 520)
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : 600)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 12 : 0
    padding: 20
    background: Rectangle {
        radius: 28
        color: AppColors.card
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
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 42
            height: 4
            radius: 2
            color: AppColors.separator
        }
        Text {
            Layout.fillWidth: true
            text: L10n.Strings.tr("loginTermsTitle")
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            color: AppColors.textPrimary
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight + 180
            clip: true
            ColumnLayout {
                width: sheet.availableWidth
                spacing: 10
                Text {
                    id: body
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    lineHeight: 1.48
                    text: L10n.Strings.tr("loginTermsBody")
                    font.pixelSize: 15
                    color: AppColors.textSecondary
                }
                ItemDelegate {
                    Layout.fillWidth: true
                    text: L10n.Strings.tr("aboutPrivacyPolicy")
                    onClicked: sheet.openDocument(LegalDocument.Privacy)
                }
                ItemDelegate {
                    Layout.fillWidth: true
                    text: L10n.Strings.tr("aboutTermsOfService")
                    onClicked: sheet.openDocument(LegalDocument.Terms)
                }
                ItemDelegate {
                    Layout.fillWidth: true
                    text: L10n.Strings.tr("loginTermsOpenTelegram")
                    onClicked: Qt.openUrlExternally("https://telegram.org/tos")
                }
            }
        }
        Button {
            objectName: "loginTermsAccept"
            Layout.fillWidth: true
            highlighted: true
            text: L10n.Strings.tr("loginTermsAccept")
            onClicked: sheet.close()
        }
    }
}
