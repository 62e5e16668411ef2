import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A settings page: the chat wallpaper, a header with its back control and a scrolling
// column of cards (side margins 12, top 14, bottom 24). The shell gives every page it shows.
FocusScope {
    id: root
    property string title: ""
    property bool showBack: true
    // A centred progress indicator in place of the content.
    property bool loading: false
    // The settings shell the page is shown in; pages open further pages through it.
    property Item shell: null
    property alias header: header
    // The scrolling list the content is in.
    readonly property alias flickable: list
    default property alias content: column.data

    focus: true
    // Escape closes this page only; a page without a back control of its own lets the key
    // go on to what holds it.
    Keys.onEscapePressed: event => {
        event.accepted = root.showBack
        if (root.showBack)
            root.close()
    }
    // The page on top of its navigator takes the keys, also when the one above it closes
    // (after a sheet or dialog that holds them lets go).
    StackView.onActivated: KeyboardFocus.take(root)

    function close() {
        if (root.StackView.view && root.StackView.view.depth > 1)
            root.StackView.view.pop()
        else if (root.shell)
            root.shell.close()
    }

    // Opens a route's page through the shell, beside or over this one.
    function openRoute(route) {
        if (root.shell)
            root.shell.openFrom(root, route)
    }

    ChatWallpaperLayer {
        anchors.fill: parent
    }
    BusyIndicator {
        objectName: "pageLoading"
        anchors.centerIn: parent
        visible: root.loading
        running: visible && WindowScene.seen
    }
    Flickable {
        id: list
        objectName: "pageList"
        visible: !root.loading
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 38
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}
        Column {
            id: column
            x: (list.width - width) / 2
            y: 14
            width: Math.max(0, UiComponents.pageColumnWidth(list.width - 24))
            spacing: 14
        }
    }
    NavHeader {
        id: header
        title: root.title
        autoBack: false
        onBack: root.showBack ? function() { root.close() } : null
    }
}
