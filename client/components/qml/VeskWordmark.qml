import QtQuick
import Vesk.Components

// The product name as text.
Text {
    property real fontSize: 26
    text: "Vesk"
    font.pixelSize: fontSize
    font.weight: 600
    font.letterSpacing: -0.6
}
