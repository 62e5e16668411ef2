import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The accent colours as swatches, optionally with no colour first; Save hands the choice
// over through saved(index), back leaves without one.
SettingsPage {
    id: root
    objectName: "accentColourPickerView"
    property alias initialIndex: picker.initialIndex
    property alias allowNone: picker.allowNone
    property string hint: ""
    readonly property AccentColourPickerState state: picker
    signal saved(int index)

    AccentColourPickerState {
        id: picker
    }
    header.trailing: Text {
        objectName: "saveButton"
        text: L10n.Strings.tr("accentColorPickerSave")
        font: AppTextStyle.live.bodyFont(600)
        color: AppTheme.brand
        textFormat: Text.PlainText
        TapHandler {
            onTapped: {
                root.saved(picker.selected)
                root.close()
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    SettingsCard {
        width: parent ? parent.width : 320
        Item {
            width: parent ? parent.width : 320
            height: swatches.height + 32
            Flow {
                id: swatches
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 18
                Repeater {
                    model: picker.swatches
                    delegate: Item {
                        id: swatch
                        required property var modelData
                        readonly property int index: modelData.index
                        readonly property bool none: modelData.colour === ""
                        readonly property bool chosen: picker.selected === index
                        objectName: "swatch" + index
                        width: 50
                        height: 50
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: "transparent"
                            border.width: 2
                            border.color: swatch.chosen ? (swatch.none ? AppColors.textSecondary : swatch.modelData.colour)
                                                        : "transparent"
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 40
                            height: 40
                            radius: 20
                            color: swatch.none ? AppColors.fill : swatch.modelData.colour
                            border.width: swatch.none ? 1.5 : 0
                            border.color: AppColors.textTertiary
                        }
                        AppIcon {
                            anchors.centerIn: parent
                            visible: swatch.chosen || swatch.none
                            icon: swatch.chosen ? "check" : "minus"
                            size: swatch.chosen ? 20 : 18
                            color: swatch.chosen ? (swatch.none ? AppColors.textSecondary : "white") : AppColors.textTertiary
                        }
                        Hoverable {
                            anchors.fill: parent
                            onTapped: picker.select(swatch.index)
                        }
                    }
                }
            }
        }
    }
    Text {
        x: 16
        width: parent ? parent.width - 32 : 0
        visible: root.hint.length > 0
        text: L10n.Strings.tr(root.hint)
        font: AppTextStyle.live.footnoteFont()
        color: AppColors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
