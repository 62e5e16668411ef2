import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The hub: three cards of rows leading to the settings pages, then Log Out. In the split
// layout the chosen row is highlighted and no row shows a chevron.
SettingsPage {
    id: root
    objectName: "settingsHub"
    property bool split: false
    property string selectedRoute: ""
    property string versionText: ""
    signal open(string route)
    signal logOut()

    title: "profileSettings"

    component HubRow: Item {
        id: row
        required property var modelData
        readonly property string route: modelData.route
        readonly property bool selected: root.split && root.selectedRoute === route
        objectName: "hubRow_" + route
        width: parent ? parent.width : 320
        height: 52
        activeFocusOnTab: true
        Keys.onSpacePressed: root.open(row.route)
        Keys.onReturnPressed: root.open(row.route)

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 16
            color: AppColors.selection
            opacity: row.selected ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: 180 }
            }
        }
        Hoverable {
            anchors.fill: parent
            onTapped: root.open(row.route)
        }
        Rectangle {
            id: badge
            x: 16
            width: 28
            height: 28
            radius: 7
            color: row.modelData.color
            anchors.verticalCenter: parent.verticalCenter
            AppIcon {
                anchors.centerIn: parent
                icon: row.modelData.icon
                size: 15
                color: "white"
            }
        }
        Text {
            id: title
            objectName: "hubRowTitle"
            x: badge.x + badge.width + 12
            width: Math.max(0, (trailing.visible ? trailing.x - 8 : chevron.x - 6) - x)
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.telegramText ? L10n.Strings.tg(row.modelData.titleKey)
                                             : L10n.Strings.tr(row.modelData.titleKey)
            font: AppTextStyle.live.bodyFont(row.selected ? 600 : 0)
            color: AppColors.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            id: trailing
            objectName: "hubRowTrailing"
            visible: row.route === "about"
            width: Math.min(110, implicitWidth)
            x: (chevron.visible ? chevron.x - 6 : row.width - 16) - width
            anchors.verticalCenter: parent.verticalCenter
            // The version name only; the about page shows the build and commit too.
            text: "v" + (root.versionText.length > 0 ? root.versionText.split("+")[0] : "...")
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        AppIcon {
            id: chevron
            objectName: "hubRowChevron"
            visible: !root.split
            icon: "forward"
            size: 14
            width: visible ? 14 : 0
            x: row.width - 16 - width
            anchors.verticalCenter: parent.verticalCenter
            color: AppColors.textTertiary
        }
        FocusRing {}
    }

    Repeater {
        model: 3
        delegate: SettingsCard {
            id: card
            required property int index
            objectName: "hubCard" + (index + 1)
            width: parent ? parent.width : 320
            Repeater {
                model: root.shell ? root.shell.layout.rows.filter(r => r.card === card.index + 1) : []
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: parent ? parent.width : 320
                    InsetDivider {
                        visible: parent.index > 0
                        indent: 56
                    }
                    HubRow {
                        modelData: parent.modelData
                    }
                }
            }
        }
    }

    SettingsCard {
        objectName: "logOutCard"
        width: parent ? parent.width : 320
        Item {
            objectName: "logOutRow"
            width: parent.width
            height: 52
            activeFocusOnTab: true
            Keys.onSpacePressed: root.logOut()
            Keys.onReturnPressed: root.logOut()
            Hoverable {
                anchors.fill: parent
                onTapped: root.logOut()
            }
            Text {
                anchors.centerIn: parent
                text: L10n.Strings.tr("settingsLogOut")
                font: AppTextStyle.live.bodyFont(600)
                color: AppTheme.tagRed
                textFormat: Text.PlainText
            }
            FocusRing {}
        }
    }
}
