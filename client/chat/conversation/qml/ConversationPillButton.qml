import QtQuick
import Vesk.Theme
import Vesk.Components

// A pill button on the brand gradient with white text; while inert it is grey with
// secondary text and ignores taps. Tab reaches it; Enter and Space press it.
Rectangle {
    id: root
    property string text: ""
    property bool inert: false
    signal clicked()

    implicitWidth: label.implicitWidth + 48
    implicitHeight: 44
    radius: height / 2
    color: AppColors.fill
    gradient: root.inert ? null : brandGradient
    activeFocusOnTab: !inert
    Keys.onReturnPressed: if (!inert) root.clicked()
    Keys.onEnterPressed: if (!inert) root.clicked()
    Keys.onSpacePressed: if (!inert) root.clicked()

    Gradient {
        id: brandGradient
        GradientStop { position: 0; color: AppTheme.brandGradientTop }
        GradientStop { position: 1; color: AppTheme.brandGradientBottom }
    }
    Text {
        id: label
        objectName: "pillLabel"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 24)
        text: root.text
        font: AppTextStyle.live.bodyFont(600)
        color: root.inert ? AppColors.textSecondary : "white"
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "white"
        opacity: hover.hovered && !root.inert ? 0.1 : 0
    }
    HoverHandler {
        id: hover
        cursorShape: root.inert ? Qt.ArrowCursor : Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: if (!root.inert) root.clicked()
    }
    FocusRing {}
}
