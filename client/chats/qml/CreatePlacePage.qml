import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// The place a plus menu entry opens: its title and glyph, until its screen is built.
Item {
    id: root
    // The entry's string key (a pushed page gets its values after creation, so none is required).
    property string titleKey: ""
    property string icon: ""
    property bool showsBack: true
    onShowsBackChanged: applyBack()
    // Pushed on any navigator, even as its only page (a StackView never pops its last one).
    function applyBack() {
        header.onBack = !showsBack ? null : function() {
            if (root.navigator) {
                if (root.navigator.depth > 1)
                    root.navigator.pop()
                else
                    root.navigator.clear()
            }
        }
    }
    property StackView navigator: StackView.view

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }
    NavHeader {
        id: header
        objectName: "createPlaceHeader"
        width: parent.width
        title: L10n.Strings.tr(root.titleKey)
        autoBack: false
        Component.onCompleted: root.applyBack()
    }
    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: header.height / 2
        spacing: 12
        ChatListIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: root.icon
            size: 48
            color: AppColors.textTertiary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr(root.titleKey)
            font: AppTextStyle.live.bodyFont(500)
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }
}
