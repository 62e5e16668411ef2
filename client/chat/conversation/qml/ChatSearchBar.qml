import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Conversation
import Vesk.L10n as L10n

// The search bar over the transcript: the query field, the hit counter, the steps to an
// older (up) and a newer (down) hit, and the list of hits under it.
Item {
    id: root
    required property ChatSearchModel search
    // The list of hits is open.
    property bool listShown: true
    readonly property alias field: field

    objectName: "chatSearchBar"
    visible: search.active
    height: bar.height + (panel.visible ? panel.height : 0)
    onVisibleChanged: if (visible) { listShown = true; field.forceActiveFocus() }
    Component.onCompleted: if (visible) field.forceActiveFocus()

    function stepOlder() { root.listShown = false; root.search.goOlder() }
    function stepNewer() { root.listShown = false; root.search.goNewer() }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppColors.background
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.separator
        }
        Rectangle {
            id: box
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: controls.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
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
                anchors.right: counter.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                background: null
                font.pixelSize: 15
                color: AppColors.textPrimary
                placeholderText: L10n.Strings.tr("chatSearchHistoryTitle")
                placeholderTextColor: AppColors.textTertiary
                inputMethodHints: Qt.ImhNoPredictiveText
                selectByMouse: true
                text: root.search.query
                onTextChanged: root.search.query = text
                Keys.onUpPressed: root.stepOlder()
                Keys.onDownPressed: root.stepNewer()
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier)
                        root.stepNewer()
                    else
                        root.stepOlder()
                }
                // Escape closes the bar before the window's own Escape (closing the page) sees it.
                Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
                Keys.onEscapePressed: root.search.close()
            }
            Text {
                id: counter
                objectName: "chatSearchCounter"
                anchors.right: clear.visible ? clear.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.search.counterText
                font.pixelSize: 13
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
            SheetGlyph {
                id: clear
                objectName: "chatSearchClear"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: root.search.query !== ""
                icon: "close"
                size: 16
                color: AppColors.textSecondary
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: { root.search.query = ""; field.forceActiveFocus() }
                }
            }
        }
        Row {
            id: controls
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Repeater {
                model: [
                    {name: "chatSearchOlder", icon: "up", enabled: root.search.canGoOlder},
                    {name: "chatSearchNewer", icon: "down", enabled: root.search.canGoNewer},
                    {name: "chatSearchListToggle", icon: "list", enabled: root.search.hits.count > 0 || root.search.query !== ""},
                    {name: "chatSearchClose", icon: "close", enabled: true}
                ]
                delegate: Rectangle {
                    id: button
                    required property var modelData
                    objectName: modelData.name
                    width: 34
                    height: 34
                    radius: 17
                    color: buttonArea.containsMouse && modelData.enabled ? AppColors.hover : "transparent"
                    opacity: modelData.enabled ? 1 : 0.4
                    SheetGlyph {
                        anchors.centerIn: parent
                        icon: button.modelData.icon
                        size: 20
                        color: button.modelData.name === "chatSearchListToggle" && root.listShown ? AppTheme.brand : AppColors.textSecondary
                    }
                    MouseArea {
                        id: buttonArea
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: button.modelData.enabled
                        onClicked: {
                            switch (button.modelData.name) {
                            case "chatSearchOlder": root.stepOlder(); break
                            case "chatSearchNewer": root.stepNewer(); break
                            case "chatSearchListToggle": root.listShown = !root.listShown; break
                            default: root.search.close()
                            }
                        }
                    }
                }
            }
        }
    }

    // The hits under the bar, newest first.
    Rectangle {
        id: panel
        objectName: "chatSearchPanel"
        anchors.top: bar.bottom
        width: parent.width
        visible: root.listShown
        height: Math.min(list.count > 0 ? list.contentHeight : 72, 320)
        color: AppColors.background
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.separator
        }
        Spinner {
            anchors.centerIn: parent
            width: 22
            height: 22
            visible: root.search.loading && list.count === 0
        }
        Text {
            objectName: "chatSearchEmpty"
            anchors.centerIn: parent
            visible: root.search.emptyKey !== "" && list.count === 0
            text: root.search.emptyKey !== "" ? L10n.Strings.tr(root.search.emptyKey) : ""
            font.pixelSize: 14
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
        ListView {
            id: list
            objectName: "chatSearchHits"
            anchors.fill: parent
            clip: true
            model: root.search.hits
            currentIndex: root.search.currentIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: DesktopScrollBar {}
            delegate: Rectangle {
                id: hit
                required property int index
                required property string name
                required property string text
                required property var messageId
                required property string subtitle
                objectName: "chatSearchHit"
                width: ListView.view.width
                height: 68
                color: index === root.search.currentIndex ? AppColors.selection : (hitArea.containsMouse ? AppColors.hover : "transparent")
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
                MouseArea {
                    id: hitArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: { root.listShown = false; root.search.select(hit.index) }
                }
            }
        }
    }
}
