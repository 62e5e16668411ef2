import QtQuick
import Vesk.Theme

// The colour roles that bubble parts share, for the current theme.
QtObject {
    readonly property bool dark: ThemeController.dark
    readonly property color primaryText: dark ? "#FFFFFF" : "#000000"
    readonly property color secondaryText: dark ? "#98989D" : "#636366"
    // Meta row (time, ticks) on incoming bubbles: the tertiary text is too faint on the dark fill.
    readonly property color incomingMeta: dark ? AppColors.textSecondary : AppColors.textTertiary
    readonly property color accent: dark ? "#0A84FF" : "#007AFF"
    readonly property color separator: dark ? Qt.rgba(0x54 / 255, 0x54 / 255, 0x58 / 255, 0.55) : Qt.rgba(0xC6 / 255, 0xC6 / 255, 0xC8 / 255, 0.55)
    readonly property color raisedSurface: dark ? Qt.rgba(0x2C / 255, 0x2C / 255, 0x2E / 255, 0.72) : Qt.rgba(1, 1, 1, 0.72)
    readonly property color quoteSurface: dark ? Qt.rgba(0x3A / 255, 0x3A / 255, 0x3C / 255, 0.55) : Qt.rgba(1, 1, 1, 0.45)
    readonly property color incomingFill: dark ? Qt.rgba(0x3A / 255, 0x3A / 255, 0x3C / 255, 0.78) : Qt.rgba(1, 1, 1, 0.72)
    readonly property color outgoingFill: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, ThemeController.reduceTransparency ? 1 : 0.74)
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(1, 1, 1, 0.65)
    readonly property color ownHairline: dark ? Qt.rgba(1, 1, 1, 0.28) : Qt.rgba(1, 1, 1, 0.40)

    // A role at a given alpha: the role's own alpha is replaced, not scaled.
    function alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function white(a) { return Qt.rgba(1, 1, 1, a) }
}
