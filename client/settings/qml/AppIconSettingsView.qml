import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The app icons to choose from, the current one checked; a notice when the host cannot
// switch icons (it still decides each switch).
SettingsPage {
    id: root
    objectName: "appIconSettingsView"
    title: "appIconTitle"
    property AppIconSettingsViewModel model: AppIconSettingsViewModel {}
    Component.onCompleted: root.model.page = root

    UnsupportedBanner {
        objectName: "appIconUnsupportedBanner"
        visible: !root.model.supported
        width: parent ? parent.width : 320
    }

    SettingsCard {
        width: parent ? parent.width : 320
        Repeater {
            model: root.model.rows
            delegate: Column {
                id: row
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                Item {
                    objectName: "appIconRow_" + row.index
                    readonly property bool selected: row.modelData.selected
                    width: parent.width
                    height: 64
                    Hoverable {
                        anchors.fill: parent
                        enabled: !root.model.busy
                        onTapped: root.model.choose(row.modelData.variant)
                    }
                    AppIconPreview {
                        id: picture
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        variant: row.modelData.variant
                        size: 40
                    }
                    Text {
                        x: picture.x + picture.width + 14
                        width: check.x - x - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr(row.modelData.labelKey)
                        font: AppTextStyle.live.bodyFont(row.modelData.selected ? 700 : 500)
                        color: AppColors.textPrimary
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    AppIcon {
                        id: check
                        objectName: "rowCheck"
                        visible: row.modelData.selected
                        icon: "check"
                        size: 18
                        color: AppTheme.brand
                        x: parent.width - 16 - width
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                InsetDivider {
                    visible: row.index < root.model.rows.length - 1
                    indent: 78
                }
            }
        }
    }
}
