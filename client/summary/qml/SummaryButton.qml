import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A sheet button: filled in the brand colour or tonal, with a small ring while busy.
Rectangle {
    id: root
    property string text: ""
    property bool filled: false
    property bool busy: false
    property bool plain: false
    signal clicked()

    implicitHeight: 42
    radius: 12
    color: root.plain ? "transparent" : root.filled ? AppTheme.brand
                                                    : FrostedStyle.opacity(AppTheme.brand, hover.hovered && enabled ? 0.22 : 0.14)
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    Keys.onReturnPressed: if (enabled) root.clicked()
    Keys.onSpacePressed: if (enabled) root.clicked()

    Text {
        anchors.centerIn: parent
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        visible: !root.busy
        text: root.text
        font: AppTextStyle.live.footnoteFont(600)
        color: root.filled ? "white" : AppTheme.brand
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: 22
        height: 22
        visible: root.busy
        running: visible
    }
    HoverHandler {
        id: hover
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.clicked()
    }
    FocusRing {}
}
