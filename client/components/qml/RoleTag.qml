import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A member's role or custom title on a coloured tag.
Rectangle {
    id: root
    property int role: MemberRoleKind.Member
    property string customLabel: ""
    readonly property string label: UiComponents.roleLabel(role, customLabel)

    radius: 4
    color: UiComponents.roleColor(role)
    implicitWidth: text.implicitWidth + 10
    implicitHeight: text.implicitHeight + 3
    width: implicitWidth
    height: implicitHeight

    Text {
        id: text
        objectName: "roleLabel"
        anchors.centerIn: parent
        text: L10n.Strings.tr(root.label)
        font: AppTextStyle.live.tinyFont(500)
        color: "white"
        textFormat: Text.PlainText
    }
}
