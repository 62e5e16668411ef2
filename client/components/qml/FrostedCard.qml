import QtQuick
import Vesk.Theme
import Vesk.Components

// A card of frosted glass: regular level, corners of 22 unless given, hairline border.
FrostedSurface {
    blur: GlassBlur.Regular
    radius: 22
    showBorder: true
    showShadow: true
}
