import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Media
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The location picker page: a slippy map under a fixed pin, a jump to the user's position
// and the name of the place under the pin; the header's button sends the point.
Rectangle {
    id: root
    required property LocationPickerModel picker

    color: AppColors.background

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "composerLocation"
        topInset: 0
        onBack: () => root.picker.back()
        trailing: Rectangle {
            objectName: "locationSend"
            implicitWidth: sendLabel.implicitWidth + 24
            implicitHeight: 30
            radius: 6
            color: AppTheme.brand
            Text {
                id: sendLabel
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: L10n.Strings.tr("composerSend")
                color: "white"
                font.pixelSize: AppTextStyle.live.pixelSize(14)
                font.weight: Font.DemiBold
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.picker.send()
            }
        }
    }

    SlippyMap {
        id: mapArea
        objectName: "locationMap"
        anchors.top: header.bottom
        anchors.bottom: addressBar.top
        width: root.width
        map: root.picker.map

        PanelGlyph {
            objectName: "locationPin"
            size: 38
            filled: true
            color: AppTheme.brand
            x: (mapArea.width - width) / 2
            y: (mapArea.height - height) / 2 - 18
            path: "M 12 2 C 8.1 2 5 5.1 5 9 C 5 14.2 12 22 12 22 C 12 22 19 14.2 19 9 C 19 5.1 15.9 2 12 2 Z M 12 6.5 C 13.4 6.5 14.5 7.6 14.5 9 C 14.5 10.4 13.4 11.5 12 11.5 C 10.6 11.5 9.5 10.4 9.5 9 C 9.5 7.6 10.6 6.5 12 6.5 Z"
        }

        Rectangle {
            objectName: "locationMine"
            width: 44
            height: 44
            radius: 22
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            color: AppColors.surface
            SoftShadow {
                anchors.fill: parent
                radius: parent.radius
                color: Qt.rgba(0, 0, 0, 0.18)
                blur: 8
                offsetY: 2
                z: -1
            }
            PanelGlyph {
                anchors.centerIn: parent
                size: 22
                color: AppTheme.brand
                path: "M 12 4 L 12 2 M 12 22 L 12 20 M 4 12 L 2 12 M 22 12 L 20 12 M 12 5 C 15.9 5 19 8.1 19 12 C 19 15.9 15.9 19 12 19 C 8.1 19 5 15.9 5 12 C 5 8.1 8.1 5 12 5 Z M 12 9.5 C 13.4 9.5 14.5 10.6 14.5 12 C 14.5 13.4 13.4 14.5 12 14.5 C 10.6 14.5 9.5 13.4 9.5 12 C 9.5 10.6 10.6 9.5 12 9.5 Z"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.picker.myLocation()
            }
        }
    }

    Rectangle {
        id: addressBar
        anchors.bottom: parent.bottom
        width: root.width
        height: Math.max(addressText.implicitHeight, 18) + 24
        color: AppColors.bottomBar

        PanelGlyph {
            id: addressPin
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            filled: true
            color: AppTheme.brand
            path: "M 12 2 C 8.1 2 5 5.1 5 9 C 5 14.2 12 22 12 22 C 12 22 19 14.2 19 9 C 19 5.1 15.9 2 12 2 Z"
        }
        Text {
            id: addressText
            objectName: "locationAddress"
            anchors.left: addressPin.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.picker.addressText
            font.pixelSize: AppTextStyle.live.pixelSize(14)
            color: AppColors.textPrimary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
