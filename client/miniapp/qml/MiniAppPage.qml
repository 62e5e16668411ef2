import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Miniapp

// One mini app: the top bar with back control, title pill and menu, the web view, and the
// page's main button under it.
EscDismissible {
    id: root
    required property MiniAppPageViewModel page
    property real windowHeight: 0

    objectName: "miniAppPage"
    autofocusOnShow: true
    onDismissed: root.page.escapePressed()
    onWindowHeightChanged: root.page.windowHeight = root.windowHeight
    Component.onCompleted: root.page.windowHeight = root.windowHeight

    // Escape also while the page holds the keyboard, which the web view would keep.
    Shortcut {
        sequences: ["Escape"]
        onActivated: root.page.escapePressed()
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        color: AppColors.background
        radius: root.page.windowFullScreen ? 0 : 28
        clip: true
        Behavior on radius { NumberAnimation { duration: 200 } }

        Rectangle {
            id: topBar
            objectName: "miniAppTopBar"
            width: parent.width
            height: 48
            color: AppColors.header
            radius: surface.radius
            Rectangle {
                width: parent.width
                height: parent.radius
                anchors.bottom: parent.bottom
                color: parent.color
            }

            Row {
                x: 8
                width: parent.width - 16
                height: parent.height
                spacing: 8

                Item {
                    objectName: "miniAppBack"
                    visible: root.page.backButtonVisible
                    width: 32
                    height: parent.height
                    AppIcon {
                        anchors.centerIn: parent
                        icon: "back"
                        size: 18
                    }
                    // Each tap target of the panel grabs its press, so that a tap does not
                    // also reach what lies under the panel.
                    TapHandler {
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: root.page.pressBack()
                    }
                }

                Item {
                    width: parent.width - moreButton.width - 8 - (root.page.backButtonVisible ? 40 : 0)
                    height: parent.height
                    Rectangle {
                        id: pill
                        objectName: "miniAppTitlePill"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(parent.width, titleText.implicitWidth + 24)
                        height: titleText.implicitHeight + 14
                        radius: 24
                        color: AppColors.fill
                        Text {
                            id: titleText
                            objectName: "miniAppTitle"
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 24
                            text: root.page.title
                            textFormat: Text.PlainText
                            font: AppTextStyle.live.footnoteFont(500)
                            color: AppColors.textPrimary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        TapHandler {
                            gesturePolicy: TapHandler.ReleaseWithinBounds
                            onTapped: root.page.openBotProfile()
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                }

                Item {
                    id: moreButton
                    objectName: "miniAppMore"
                    width: 32
                    height: parent.height
                    AppIcon {
                        anchors.centerIn: parent
                        icon: "more"
                        size: 20
                    }
                    TapHandler {
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: menu.visible = !menu.visible
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    Accessible.name: L10n.Strings.tr("miniAppMore")
                }
            }
        }

        Item {
            id: body
            anchors.top: topBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            Loader {
                id: webView
                objectName: "miniAppWebViewLoader"
                anchors.top: parent.top
                anchors.bottom: mainButton.visible ? mainButton.top : parent.bottom
                anchors.bottomMargin: mainButton.visible ? 12 : 0
                width: parent.width
                // The web engine loads with the first mini app, never before.
                Component.onCompleted: {
                    if (root.page.startWebView())
                        setSource("MiniAppWebEngineView.qml", { page: root.page })
                }
                onStatusChanged: if (status === Loader.Error) root.page.webViewFailed("the web view did not load")
            }

            Spinner {
                objectName: "miniAppSpinner"
                anchors.centerIn: webView
                visible: root.page.loading
            }

            Rectangle {
                id: mainButton
                objectName: "miniAppMainButton"
                visible: root.page.mainButtonShown
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                height: 48
                radius: 14
                color: root.page.mainButtonColor
                opacity: root.page.mainButtonActive ? 1 : 0.4
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignHCenter
                    text: root.page.mainButtonText
                    textFormat: Text.PlainText
                    font: AppTextStyle.live.bodyFont(600)
                    color: root.page.mainButtonTextColor
                    elide: Text.ElideRight
                }
                TapHandler {
                    enabled: root.page.mainButtonActive
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: root.page.pressMainButton()
                }
            }
        }

        MiniAppMenu {
            id: menu
            page: root.page
            anchors.top: topBar.bottom
            anchors.right: parent.right
            anchors.rightMargin: 8
        }
    }
}
