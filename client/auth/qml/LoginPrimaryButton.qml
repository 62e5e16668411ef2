import QtQuick
import Vesk.Auth
import Vesk.Theme
import Vesk.Components

// The full-width frosted button of every login step; a spinner while sign-in is busy.
// Tab reaches it; Enter and Space press it.
Item {
    id: root
    property string label
    property bool busy: false
    readonly property bool active: enabled && !busy
    signal tapped()

    implicitHeight: 50
    activeFocusOnTab: true
    Keys.onReturnPressed: if (root.active) root.tapped()
    Keys.onEnterPressed: if (root.active) root.tapped()
    Keys.onSpacePressed: if (root.active) root.tapped()

    FrostedSurface {
        anchors.fill: parent
        radius: 24
        fillColor: root.enabled ? FrostedStyle.opacity(AppTheme.brand, 0.72)
                                : FrostedStyle.opacity(AppColors.textTertiary, 0.45)
    }
    Spinner {
        objectName: "busySpinner"
        anchors.centerIn: parent
        width: 22
        height: 22
        visible: root.busy
        color: "white"
    }
    Text {
        anchors.centerIn: parent
        visible: !root.busy
        textFormat: Text.PlainText
        text: root.label
        font: AppTextStyle.live.titleFont(600)
        color: "white"
        opacity: root.active ? 1 : 0.7
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.active
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }
    FocusRing {
        radius: 27
    }
}
