import QtQuick
import Vesk.Theme
import Vesk.Components

// An 11 x 11 unread dot; grey when muted.
Rectangle {
    property bool muted: false
    width: 11
    height: 11
    radius: 5.5
    color: muted ? AppColors.textTertiary : AppTheme.unreadBadge
}
