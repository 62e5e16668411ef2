import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// The full-screen viewer of a chat's photos over the whole window: the pager, the top bar
// with close, counter and save, zoom by wheel, pinch and drag, and the dismiss drag.
EscDismissible {
    id: root
    // The photos to show: message ids, {fileId, miniThumbnail} maps, the first page and the
    // chat whose photos around it follow.
    property var messageIds: []
    property var images: []
    property int startIndex: 0
    property real chatId: 0
    readonly property alias viewer: viewer
    // The window's size in device pixels, the most a picture is decoded at.
    readonly property size targetPixels: Qt.size(Math.ceil(width * Screen.devicePixelRatio),
                                                 Math.ceil(height * Screen.devicePixelRatio))
    signal finished()

    objectName: "fullImageViewer"
    autofocusOnShow: true
    onDismissed: viewer.close()
    Component.onCompleted: viewer.open(root.chatId, root.messageIds, root.startIndex, root.images)

    FullImageViewerModel {
        id: viewer
        context: root
        onClosed: root.finished()
        onPageRequested: (index, durationMs) => {
            pageMove.from = pager.contentX
            pageMove.to = index * pager.width
            pageMove.duration = durationMs
            pageMove.page = index
            pageMove.restart()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: viewer.backgroundOpacity
    }
    // Taps and wheels behind the pages never reach the screen below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: pageArea
        x: 0
        y: 52 + viewer.dragOffset
        width: root.width
        height: Math.max(0, root.height - 52 - 16)
        focus: true

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape || event.isAutoRepeat)
                return
            event.accepted = viewer.handleKey(event.key)
        }

        ListView {
            id: pager
            objectName: "imageViewerPager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            cacheBuffer: 0
            interactive: !viewer.zoomed
            model: viewer
            currentIndex: viewer.currentIndex
            onCurrentIndexChanged: viewer.setCurrentIndex(currentIndex)
            Component.onCompleted: positionViewAtIndex(viewer.currentIndex, ListView.Beginning)

            NumberAnimation {
                id: pageMove
                property int page: 0
                target: pager
                property: "contentX"
                easing.type: Easing.OutCubic
                onFinished: pager.currentIndex = page
            }

            delegate: Item {
                id: pageItem
                required property int index
                required property ImageViewerPage page
                width: pager.width
                height: pager.height
                clip: true
                function show() {
                    page.setViewport(width, height)
                    viewer.loadPage(index)
                }
                Component.onCompleted: show()
                onPageChanged: show()
                onWidthChanged: page.setViewport(width, height)
                onHeightChanged: page.setViewport(width, height)

                Item {
                    id: content
                    width: pageItem.width
                    height: pageItem.height
                    transform: [
                        Scale { xScale: pageItem.page.scale; yScale: pageItem.page.scale },
                        Translate { x: pageItem.page.panX; y: pageItem.page.panY }
                    ]
                    ViewerImage {
                        id: picture
                        objectName: "imageViewerPicture"
                        anchors.fill: parent
                        path: pageItem.page.path
                        miniThumbnail: pageItem.page.miniThumbnail
                        targetPixels: root.targetPixels
                    }
                }
                Spinner {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    color: "white"
                    visible: picture.status === ViewerImage.Empty
                }
                AppIcon {
                    anchors.centerIn: parent
                    icon: "image"
                    size: 48
                    color: Qt.rgba(1, 1, 1, 0.6)
                    visible: picture.status === ViewerImage.Failed && pageItem.page.miniThumbnail.byteLength === 0
                }

                WheelHandler {
                    enabled: picture.status === ViewerImage.Ready
                    onWheel: event => {
                        pageItem.page.scrollAt(point.position.x, point.position.y, event.angleDelta.y)
                        event.accepted = true
                    }
                }
                PinchHandler {
                    id: pinch
                    target: null
                    enabled: picture.status === ViewerImage.Ready
                    property real last: 1
                    onActiveChanged: last = 1
                    onActiveScaleChanged: {
                        pageItem.page.zoomBy(centroid.position.x, centroid.position.y, activeScale / last)
                        last = activeScale
                    }
                }
                // A vertical drag dismisses the viewer; while magnified a drag pans.
                DragHandler {
                    id: drag
                    target: null
                    xAxis.enabled: pageItem.page.zoomed
                    property real lastX: 0
                    property real lastY: 0
                    onActiveChanged: {
                        lastX = 0
                        lastY = 0
                        if (!active)
                            viewer.endDrag()
                    }
                    onTranslationChanged: {
                        const dx = translation.x - lastX
                        const dy = translation.y - lastY
                        lastX = translation.x
                        lastY = translation.y
                        if (pageItem.page.zoomed)
                            pageItem.page.panBy(dx, dy)
                        else
                            viewer.dragBy(dy)
                    }
                }
            }
        }
    }

    // The top bar: close, the counter, save.
    Item {
        id: bar
        objectName: "imageViewerBar"
        x: 12
        y: 8
        width: root.width - 24
        height: 44
        opacity: viewer.barOpacity
        enabled: viewer.barInteractive

        component RoundButton: Rectangle {
            id: button
            property string icon
            property string label
            signal clicked()
            width: 40
            height: 40
            radius: 20
            color: Qt.rgba(0, 0, 0, hover.hovered ? 0.6 : 0.45)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.16)
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: label
            AppIcon {
                anchors.centerIn: parent
                icon: button.icon
                size: 18
                color: "white"
            }
            HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: button.clicked() }
        }

        RoundButton {
            objectName: "imageViewerClose"
            anchors.left: parent.left
            icon: "close"
            label: L10n.Strings.tr("miniAppClose")
            onClicked: viewer.close()
        }
        Rectangle {
            objectName: "imageViewerCounter"
            visible: viewer.counterVisible
            anchors.centerIn: parent
            height: 32
            radius: 16
            width: counter.implicitWidth + 28
            color: Qt.rgba(0, 0, 0, 0.45)
            Text {
                id: counter
                anchors.centerIn: parent
                text: viewer.counterText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Medium
            }
        }
        RoundButton {
            objectName: "imageViewerSave"
            anchors.right: parent.right
            icon: "download"
            label: L10n.Strings.tr("messageActionSaveImage")
            opacity: viewer.saving ? 0.6 : 1
            onClicked: viewer.saveCurrent()
        }
    }
}
