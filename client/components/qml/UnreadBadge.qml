import QtQuick
import QtQuick.Shapes
import Vesk.Theme
import Vesk.Components

// An unread count as a red pill (grey when muted). A clearable badge can be pulled off:
// a rubber band joins it to its place, and a release 46 or more away calls cleared().
Item {
    id: root
    property int count: 0
    property bool muted: false
    property bool clearable: false
    signal cleared()

    // The mode is read first so that the text follows its changes.
    readonly property string text: (DisplaySettings.unreadBadgeOverflowMode, DisplaySettings.unreadBadgeText(count))
    readonly property color fill: muted ? AppColors.textTertiary : AppTheme.unreadBadge
    readonly property real bodyWidth: badgeState.bodyWidth(text)
    readonly property bool shown: count >= 1 && !badgeState.cleared
    readonly property point anchorPoint: Qt.point(width - bodyWidth / 2, 9)

    width: !shown ? 0 : clearable ? Math.max(36, bodyWidth) : bodyWidth
    height: !shown ? 0 : clearable ? 36 : 18
    implicitWidth: width
    implicitHeight: height

    UnreadBadgeState {
        id: badgeState
        clearable: root.clearable
        onClearRequested: root.cleared()
    }

    // The band is built only while it is pulled: most badges never are.
    Loader {
        anchors.fill: parent
        active: root.shown && root.clearable && badgeState.bandVisible
        sourceComponent: Shape {
            objectName: "rubberBand"
            ShapePath {
                strokeColor: root.fill
                strokeWidth: badgeState.bandWidth
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                startX: root.anchorPoint.x
                startY: root.anchorPoint.y
                PathQuad {
                    x: root.anchorPoint.x + badgeState.dragOffset.x
                    y: root.anchorPoint.y + badgeState.dragOffset.y
                    controlX: badgeState.controlPoint(root.anchorPoint).x
                    controlY: badgeState.controlPoint(root.anchorPoint).y
                }
            }
        }
    }

    Rectangle {
        id: body
        objectName: "badgeBody"
        visible: root.shown
        width: root.bodyWidth
        height: 18
        radius: 9
        color: root.fill
        x: root.width - width + badgeState.dragOffset.x
        y: badgeState.dragOffset.y
        scale: badgeState.pressed ? 1.06 : 1.0
        Behavior on scale {
            NumberAnimation { duration: 100 }
        }
        Text {
            objectName: "badgeText"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.text
            font: AppTextStyle.live.captionFont(600)
            color: "white"
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.clearable && root.shown
        preventStealing: true
        property point last
        onPressed: mouse => { last = Qt.point(mouse.x, mouse.y); badgeState.press() }
        onPositionChanged: mouse => {
            badgeState.moveBy(mouse.x - last.x, mouse.y - last.y)
            last = Qt.point(mouse.x, mouse.y)
        }
        onReleased: badgeState.release()
        onCanceled: badgeState.cancel()
    }
}
