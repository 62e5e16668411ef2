import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Vesk.Auth
import Vesk.Legal
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The terms of use as a sheet rising from the bottom: the terms, the privacy policy, the
// terms of service and the messaging service's own terms, and an accept button. What
// accepting means is the owner's: acceptHandler runs on a tap (it may return a promise);
// the sheet closes once it is done and stays open when it fails.
T.Popup {
    id: sheet
    objectName: "termsSheet"
    // A tap outside or Escape closes the sheet.
    property bool dismissible: true
    // A downward drag of the top of the sheet closes it.
    property bool draggable: true
    property var acceptHandler: null
    // The accept handler is running.
    property bool busy: false
    // The maker's site, for the captions of its two documents.
    property string makerHost: "vesk.app"

    modal: true
    focus: true
    closePolicy: dismissible ? (T.Popup.CloseOnPressOutside | T.Popup.CloseOnEscape) : T.Popup.NoAutoClose
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    width: Math.min(parent ? parent.width - 24 : 480, 560)
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 12 + dragOffset : 0
    padding: 20
    topPadding: 10

    property real dragOffset: 0

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 }
    }
    onClosed: dragOffset = 0
    // The keyboard starts on the accept button: Enter or Space accepts, Tab reaches the
    // documents.
    onOpened: KeyboardFocus.take(acceptButton)

    // Opaque: nothing behind the sheet is blurred into it, so text under it would show.
    background: Rectangle {
        PopupPressGuard {}
        radius: 28
        color: AppColors.background
        border.width: 0.5
        border.color: AppColors.separator
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppColors.card
        }
    }
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.07)
    }

    function submit() {
        if (sheet.busy)
            return
        sheet.busy = true
        let outcome
        try {
            outcome = sheet.acceptHandler ? sheet.acceptHandler() : undefined
        } catch (error) {
            sheet.busy = false
            return
        }
        Promise.resolve(outcome).then(() => {
            sheet.busy = false
            sheet.close()
        }, () => {
            sheet.busy = false
        })
    }

    // The document page loads on its first use, not with the sheet.
    function openDocument(document) {
        const component = Qt.createComponent("qrc:/qt/qml/Vesk/Legal/LegalDocumentView.qml")
        const page = component.status === Component.Ready ? component.createObject(sheet.parent, {document: document}) : null
        if (!page) {
            console.warn("vesk: the document page could not be opened:", component.errorString())
            return
        }
        page.closed.connect(page.destroy)
        page.open()
    }

    component LinkTile: Rectangle {
        id: tile
        property string icon
        property string title
        property string caption
        signal tapped()
        Layout.fillWidth: true
        implicitHeight: 52
        radius: 14
        color: AppColors.fill
        activeFocusOnTab: true
        Keys.onReturnPressed: tile.tapped()
        Keys.onEnterPressed: tile.tapped()
        Keys.onSpacePressed: tile.tapped()
        FocusRing {}

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12
            LoginGlyph {
                icon: tile.icon
                size: 19
                color: AppTheme.brand
            }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.title
                font: AppTextStyle.live.bodyFont(600)
                color: AppColors.textPrimary
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                text: tile.caption
                font: AppTextStyle.live.captionFont()
                color: AppColors.textSecondary
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.tapped()
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        Keys.onReturnPressed: sheet.submit()
        Keys.onEnterPressed: sheet.submit()

        // The handle and the header; dragging them down closes a draggable sheet.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14

            DragHandler {
                enabled: sheet.draggable
                target: null
                xAxis.enabled: false
                onTranslationChanged: sheet.dragOffset = Math.max(0, translation.y)
                onActiveChanged: {
                    if (active)
                        return
                    if (sheet.dragOffset > 80)
                        sheet.close()
                    else
                        sheet.dragOffset = 0
                }
            }

            Rectangle {
                objectName: "dragHandle"
                Layout.alignment: Qt.AlignHCenter
                width: 42
                height: 4
                radius: 2
                color: AppColors.textTertiary
                opacity: 0.5
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    width: 48
                    height: 48
                    radius: 22
                    color: AppTheme.brand
                    Text {
                        anchors.centerIn: parent
                        text: "V"
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("loginTermsTitle")
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                }
                LoginGlyph {
                    icon: "proxy"
                    size: 24
                    color: AppColors.textSecondary
                }
            }
        }

        // Reaches into the sheet's right padding, where its scrollbar runs beside the text.
        Flickable {
            id: termsScroll
            readonly property real barSpace: 14
            Layout.fillWidth: true
            Layout.rightMargin: -barSpace
            Layout.fillHeight: true
            Layout.preferredHeight: scrolled.implicitHeight
            clip: true
            contentWidth: width
            contentHeight: scrolled.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: DesktopScrollBar {
                policy: termsScroll.contentHeight > termsScroll.height ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: scrolled
                width: termsScroll.width - termsScroll.barSpace
                spacing: 10
                Text {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 4
                    wrapMode: Text.WordWrap
                    lineHeight: 1.48
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("loginTermsBody")
                    font.pixelSize: 15
                    color: AppColors.textSecondary
                }
                LinkTile {
                    objectName: "privacyRow"
                    icon: "lock"
                    title: L10n.Strings.tr("aboutPrivacyPolicy")
                    caption: sheet.makerHost + "/privacy"
                    onTapped: sheet.openDocument(LegalDocument.Privacy)
                }
                LinkTile {
                    objectName: "termsRow"
                    icon: "proxy"
                    title: L10n.Strings.tr("aboutTermsOfService")
                    caption: sheet.makerHost + "/terms"
                    onTapped: sheet.openDocument(LegalDocument.Terms)
                }
                LinkTile {
                    objectName: "serviceTermsRow"
                    icon: "globe"
                    title: L10n.Strings.tr("loginTermsOpenTelegram")
                    caption: "telegram.org/tos"
                    onTapped: Qt.openUrlExternally("https://telegram.org/tos")
                }
            }
        }

        // Always in view under the scrolling terms.
        Rectangle {
            id: acceptButton
            objectName: "acceptButton"
            activeFocusOnTab: true
            Keys.onSpacePressed: sheet.submit()
            FocusRing {}
            Layout.fillWidth: true
            implicitHeight: 54
            radius: 18
            gradient: Gradient {
                GradientStop { position: 0; color: AppTheme.brandGradientTop }
                GradientStop { position: 1; color: AppTheme.brandGradientBottom }
            }
            Spinner {
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: sheet.busy
                color: "white"
            }
            Text {
                anchors.centerIn: parent
                visible: !sheet.busy
                textFormat: Text.PlainText
                text: L10n.Strings.tr("loginTermsAccept")
                font.pixelSize: 16
                font.weight: Font.Bold
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: sheet.submit()
            }
        }
    }
}
