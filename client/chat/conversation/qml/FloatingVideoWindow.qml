import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Media
import Vesk.Chat.Conversation

// The floating video over the whole window: the floating player of VideoPiPController's
// session in a box that the user drags and resizes from its corners. Without a session it
// shows nothing and takes no input; nor while a screen over the whole window covers it.
Item {
    id: root
    objectName: "floatingVideoWindow"
    readonly property FloatingVideoGeometry geometry: fit
    readonly property VideoSession session: VideoPiPController.session

    anchors.fill: parent
    z: 800
    visible: session !== null && !ConversationVideo.floatingCovered

    FloatingVideoGeometry {
        id: fit
        windowWidth: root.width
        windowHeight: root.height
    }
    // Another video re-fits the box to its aspect ratio.
    onSessionChanged: if (session) fit.syncSession(session.fileId, session.aspectRatio)

    Item {
        id: box
        objectName: "floatingVideoBox"
        x: fit.x
        y: fit.y
        width: fit.width
        height: fit.height

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "black"
        }
        // Dragging the picture moves the window.
        DragHandler {
            id: mover
            target: null
            property point last
            onActiveChanged: last = centroid.scenePosition
            onCentroidChanged: {
                if (!active)
                    return
                fit.move(centroid.scenePosition.x - last.x, centroid.scenePosition.y - last.y)
                last = centroid.scenePosition
            }
        }
        // The player takes the box's rounded corners: through a layer where the GPU draws; a
        // software scene or rasterizer, which draws no layers, clips it square.
        Item {
            id: picture
            objectName: "floatingVideoPicture"
            anchors.fill: parent
            readonly property bool rounded: !WindowScene.cheapEffects
            readonly property real pixelScale: Screen.devicePixelRatio * ThemeController.interfaceScale
            clip: !rounded
            layer.enabled: rounded
            layer.smooth: true
            layer.textureSize: Qt.size(Math.ceil(width * pixelScale), Math.ceil(height * pixelScale))
            layer.effect: ShaderEffect {
                // The blur's shader without a blur: only its rounded mask.
                property vector2d direction: Qt.vector2d(0, 0)
                property real spread: 0
                property vector2d itemSize: Qt.vector2d(width, height)
                property real cornerRadius: 14
                fragmentShader: "qrc:/qt/qml/Vesk/Components/shaders/frosted_blur.frag.qsb"
            }
            VideoPlayerView {
                id: player
                anchors.fill: parent
                session: root.session
                presentation: "pictureInPicture"
                displayMode: VideoPlayer.PictureInPicture
                compactControls: true
                hasModeChange: true
                ownerCloses: true
                onClosed: ConversationVideo.closeFloating()
                onModeChangeRequested: mode => ConversationVideo.switchFloatingMode(root, mode)
            }
        }

        Repeater {
            model: [{h: -1, v: -1}, {h: 1, v: -1}, {h: -1, v: 1}, {h: 1, v: 1}]
            delegate: Item {
                id: corner
                required property var modelData
                objectName: "floatingVideoCorner"
                width: 44
                height: 44
                x: modelData.h < 0 ? -8 - width / 2 : box.width + 8 - width / 2
                y: modelData.v < 0 ? -8 - height / 2 : box.height + 8 - height / 2
                DragHandler {
                    target: null
                    property point last
                    onActiveChanged: last = centroid.scenePosition
                    onCentroidChanged: {
                        if (!active)
                            return
                        fit.resizeFromCorner(centroid.scenePosition.x - last.x, centroid.scenePosition.y - last.y,
                                                  corner.modelData.h, corner.modelData.v)
                        last = centroid.scenePosition
                    }
                }
            }
        }
    }
}
