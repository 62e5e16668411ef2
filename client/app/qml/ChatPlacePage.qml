import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// The place of an open chat in a tab's navigator: its title and a way back.
Item {
    id: root
    objectName: "chatPlacePage"
    property var chatId: 0
    property string title: ""
    property var messageId: null
    property StackView navigator: null

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }
    NavHeader {
        id: header
        objectName: "chatPlaceHeader"
        title: root.title
        navigator: root.navigator
    }
}
