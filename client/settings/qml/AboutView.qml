import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// About: the logo, the version and the disclaimer, then the links, the review prompt, the
// legal documents and the contact address.
SettingsPage {
    id: root
    objectName: "aboutView"
    property AboutViewModel model: AboutViewModel {
        version: root.shell ? root.shell.versionText : ""
    }

    title: "aboutTitle"

    Connections {
        target: root.model
        function onLinkRequested(url) {
            if (root.shell)
                root.shell.linkRequested(url, root)
        }
        function onReviewRequested() {
            if (root.shell)
                root.shell.reviewRequested(root)
        }
        function onDocumentRequested(document) {
            const component = Qt.createComponent("qrc:/qt/qml/Vesk/Legal/LegalDocumentView.qml")
            const page = component.status === Component.Ready
                ? component.createObject(root.Window.contentItem, {document: document}) : null
            if (!page) {
                console.warn("vesk: the document page could not be opened:", component.errorString())
                return
            }
            page.closed.connect(page.destroy)
            page.open()
        }
    }

    component LinkCard: SettingsCard {
        id: card
        property var entries: []
        visible: entries.length > 0
        width: parent ? parent.width : 320
        Repeater {
            model: card.entries
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                SettingsRow {
                    objectName: "aboutRow_" + parent.modelData.id
                    inset: 16
                    label: parent.modelData.titleKey
                    detail: parent.modelData.value
                    showChevron: true
                    onTapped: root.model.activate(parent.modelData.id)
                }
                InsetDivider {
                    visible: parent.index < card.entries.length - 1
                    indent: 16
                }
            }
        }
    }

    Column {
        width: parent ? parent.width : 320
        spacing: 8
        topPadding: 12
        bottomPadding: 16
        VeskLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
        }
        VeskWordmark {
            anchors.horizontalCenter: parent.horizontalCenter
            fontSize: 22
        }
        Text {
            objectName: "aboutVersion"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("aboutVersion", {value1: root.model.version.length > 0 ? root.model.version : "..."})
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
        Text {
            x: 24
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("aboutUnofficialDisclaimer")
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
    LinkCard {
        objectName: "aboutLinks"
        entries: root.model.linkRows
    }
    LinkCard {
        objectName: "aboutMore"
        entries: root.model.moreRows
    }
}
