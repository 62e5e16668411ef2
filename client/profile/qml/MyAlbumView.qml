import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Profile
import Vesk.L10n as L10n

// A user's profile photos in a three-column grid; a tap opens the image viewer there.
Rectangle {
    id: root
    objectName: "myAlbumView"
    property var userId: 0
    property bool showBack: true
    property StackView navigator: null
    readonly property alias model: album
    // A photo was tapped: the viewer opens over the album's photos at its index.
    signal openPhoto(int index)

    color: AppColors.background

    MyAlbumModel {
        id: album
        userId: root.userId
    }
    Component.onCompleted: album.load()

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "chatInfoAlbum"
        autoBack: root.showBack
        navigator: root.showBack ? root.navigator : null
    }

    Spinner {
        objectName: "albumSpinner"
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: album.loading
    }
    Text {
        objectName: "albumEmpty"
        anchors.centerIn: parent
        visible: !album.loading && album.count === 0
        textFormat: Text.PlainText
        text: L10n.Strings.tr("myAlbumNoPhotos")
        font.pixelSize: 14
        color: AppColors.textSecondary
    }
    GridView {
        id: grid
        objectName: "albumGrid"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 2
        visible: !album.loading && album.count > 0
        clip: true
        cellWidth: Math.floor(width / 3)
        cellHeight: cellWidth
        model: album.photos
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: Item {
            id: cell
            required property int index
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight
            TDImage {
                objectName: "albumCell" + cell.index
                anchors.fill: parent
                anchors.margins: 1
                fileId: cell.modelData.fileId
                cover: true
                borderRadius: 8
                showProgress: false
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.openPhoto(cell.index)
            }
        }
    }
}
