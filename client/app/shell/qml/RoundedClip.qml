import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// Clips its content to rounded corners through a layer where the GPU draws; software drawing
// (no shaders, or a software OpenGL rasterizer) gets a plain rectangular clip.
Item {
    id: root
    property real radius: 0
    default property alias content: holder.data
    readonly property bool shaded: !WindowScene.cheapEffects && radius > 0

    clip: !shaded
    Item {
        id: holder
        anchors.fill: parent
        layer.enabled: root.shaded
        // Drawn at the pixels it covers: the interface scale enlarges the view after the layer.
        readonly property real pixelScale: Screen.devicePixelRatio * ThemeController.interfaceScale
        layer.textureSize: Qt.size(Math.ceil(width * pixelScale), Math.ceil(height * pixelScale))
        layer.smooth: true
        layer.effect: ShaderEffect {
            property vector2d direction: Qt.vector2d(0, 0)
            property real spread: 0
            property vector2d itemSize: Qt.vector2d(width, height)
            property real cornerRadius: root.radius
            fragmentShader: "qrc:/qt/qml/Vesk/Components/shaders/frosted_blur.frag.qsb"
        }
    }
}
