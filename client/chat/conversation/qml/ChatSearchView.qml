import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Conversation
import Vesk.L10n as L10n

// The search of one chat's messages as a page of its own: the query field under a back
// button, then the newest 50 hits. The hits only list what was found; a tap opens nothing.
Item {
    id: root
    objectName: "chatSearchView"
    property var chatId: 0
    property string title: ""
    property StackView navigator: null
    readonly property alias model: search
    readonly property alias field: field

    ChatSearchModel {
        id: search
        chatId: root.chatId
        title: root.title
    }

    // The field takes the focus once the page is on screen.
    Component.onCompleted: Qt.callLater(() => field.forceActiveFocus())

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    Rectangle {
        id: header
        z: 2
        width: parent.width
        height: 52 + DesktopHelpers.topInset(0)
        color: AppColors.background
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.separator
        }
        DesktopClickable {
            id: back
            objectName: "chatSearchBack"
            x: 8
            y: DesktopHelpers.topInset(0) + 6
            width: 40
            height: 40
            radius: 20
            onTapped: if (root.navigator && root.navigator.depth > 1) root.navigator.pop()
            AppIcon {
                anchors.centerIn: parent
                icon: "back"
                size: 22
                color: AppColors.textPrimary
            }
        }
        Rectangle {
            id: box
            anchors.left: back.right
            anchors.leftMargin: 6
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: back.verticalCenter
            height: 36
            radius: 18
            color: AppColors.fill
            SheetGlyph {
                id: glyph
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                icon: "search"
                size: 18
                color: AppColors.textSecondary
            }
            TextField {
                id: field
                objectName: "chatSearchField"
                anchors.left: glyph.right
                anchors.leftMargin: 4
                anchors.right: clear.visible ? clear.left : parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                background: null
                font.pixelSize: 15
                color: AppColors.textPrimary
                placeholderText: L10n.Strings.tr("chatSearchHistoryTitle")
                placeholderTextColor: AppColors.textTertiary
                inputMethodHints: Qt.ImhNoPredictiveText
                selectByMouse: true
                text: search.query
                onTextChanged: search.query = text
            }
            SheetGlyph {
                id: clear
                objectName: "chatSearchClear"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: search.query !== ""
                icon: "close"
                size: 16
                color: AppColors.textSecondary
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: { search.query = ""; field.forceActiveFocus() }
                }
            }
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Spinner {
            anchors.centerIn: parent
            width: 22
            height: 22
            visible: search.loading && list.count === 0
        }
        Text {
            objectName: "chatSearchEmpty"
            anchors.centerIn: parent
            width: parent.width - 48
            visible: search.emptyKey !== "" && list.count === 0
            text: search.emptyKey !== "" ? L10n.Strings.tr(search.emptyKey) : ""
            font.pixelSize: 14
            color: AppColors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        ListView {
            id: list
            objectName: "chatSearchHits"
            anchors.fill: parent
            clip: true
            model: search.hits
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: DesktopScrollBar {}
            delegate: Item {
                id: hit
                required property string name
                required property string text
                required property string subtitle
                objectName: "chatSearchHit"
                width: ListView.view.width
                height: 68
                PhotoAvatar {
                    id: avatar
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    name: hit.name
                }
                Text {
                    id: hitName
                    anchors.left: avatar.right
                    anchors.leftMargin: 10
                    anchors.right: hitDate.left
                    anchors.rightMargin: 8
                    y: 9
                    text: hit.name
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Text {
                    id: hitDate
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.baseline: hitName.baseline
                    text: hit.subtitle
                    font.pixelSize: 12
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "chatSearchHitText"
                    anchors.left: hitName.left
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.top: hitName.bottom
                    anchors.topMargin: 2
                    text: hit.text
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
