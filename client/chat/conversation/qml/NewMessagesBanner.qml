import QtQuick
import Vesk.Theme
import Vesk.L10n as L10n

// A pill that counts new messages, with an arrow towards them: down to return to the
// newest messages, up to jump to the first unread one.
Rectangle {
    id: root
    property int count: 0
    property bool pointsDown: true
    signal clicked()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: hover.hovered ? Qt.darker(AppTheme.brand, 1.08) : AppTheme.brand

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        ConversationGlyph {
            objectName: "bannerArrow"
            anchors.verticalCenter: parent.verticalCenter
            icon: root.pointsDown ? "arrowDown" : "arrowUp"
            size: 16
            color: "white"
        }
        Text {
            objectName: "bannerText"
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.Strings.tr("chatNewMessagesCount", {value1: root.count})
            font: AppTextStyle.live.footnoteFont(600)
            color: "white"
            textFormat: Text.PlainText
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
