import QtQuick

// The blurred backdrop of a frosted surface: two passes of a Gaussian blur compiled with
// the build, the second one clipping to the rounded corners; both are drawn again only when
// their input changes.
Item {
    id: root
    // What is blurred: a texture provider of the backdrop behind this item.
    property var source: null
    // Sigma in pixels.
    property real sigma: 0
    property real radius: 0

    // The kernel reaches two sigmas (at most 31 px) in 12 taps a side.
    readonly property real reach: Math.min(Math.ceil(sigma * 2), 31)
    readonly property real spacing: Math.max(1, reach / 12)

    ShaderEffect {
        id: horizontal
        width: root.width
        height: root.height
        visible: false
        property var source: root.source
        property vector2d direction: Qt.vector2d(root.spacing / Math.max(1, width), 0)
        property real spread: root.sigma / root.spacing
        property vector2d itemSize: Qt.vector2d(width, height)
        property real cornerRadius: 0
        fragmentShader: "qrc:/qt/qml/Vesk/Components/shaders/frosted_blur.frag.qsb"
    }
    ShaderEffectSource {
        id: horizontalPass
        visible: false
        sourceItem: horizontal
        hideSource: true
    }
    // Its result is kept as a texture: the backdrop rarely changes, and the kernel is too
    // costly to run again at every frame that something else on screen draws.
    ShaderEffect {
        objectName: "frostedBlur"
        anchors.fill: parent
        layer.enabled: true
        property var source: horizontalPass
        property vector2d direction: Qt.vector2d(0, root.spacing / Math.max(1, height))
        property real spread: root.sigma / root.spacing
        property vector2d itemSize: Qt.vector2d(width, height)
        property real cornerRadius: root.radius
        fragmentShader: "qrc:/qt/qml/Vesk/Components/shaders/frosted_blur.frag.qsb"
    }
}
