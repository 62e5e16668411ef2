import QtQuick
import Vesk.Theme

// Fills its space with the chosen wallpaper for the current brightness and shows its
// children on top.
Item {
    id: root
    property string wallpaperId: ThemeController.chatWallpaperId
    default property alias content: holder.data

    ChatWallpaperPainter {
        anchors.fill: parent
        wallpaperId: root.wallpaperId
        dark: AppColors.dark
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
