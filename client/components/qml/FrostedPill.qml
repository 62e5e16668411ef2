import QtQuick
import Vesk.Theme
import Vesk.Components

// A pill of thin frosted glass: corner radius 24, border, no shadow.
FrostedSurface {
    blur: GlassBlur.Thin
    radius: 24
    showBorder: true
    showShadow: false
}
