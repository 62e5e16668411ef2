import QtQuick
import Vesk.Theme
import Vesk.Components

// A bar of a loading skeleton row; as wide as its parent unless given a width.
Rectangle {
    property real barWidth: -1
    width: barWidth >= 0 ? barWidth : (parent ? parent.width : 0)
    height: 12
    radius: 4
    color: AppColors.fill
}
