import QtQuick
import QtMultimedia
import Vesk.Components

// Where a video's frames are drawn: Qt Multimedia's output where the scene graph has
// shaders, the frame view (plain images) under the software scene graph, where the output
// stays dark. Give its videoSink to the player or camera.
Item {
    id: root
    property int fillMode: VideoOutput.PreserveAspectFit
    readonly property QtObject videoSink: surface.item ? surface.item.videoSink : null
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    Loader {
        id: surface
        anchors.fill: parent
        sourceComponent: root.software ? frames : output
    }
    Component {
        id: output
        VideoOutput {
            fillMode: root.fillMode
        }
    }
    Component {
        id: frames
        VideoFrameView {
            fillMode: root.fillMode
        }
    }
}
