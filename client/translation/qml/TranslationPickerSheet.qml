import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// A centred picker of rows ({key or code, labelKey, selected}); a tap picks and closes.
Popup {
    id: root
    property var rows: []
    signal picked(string key)

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 480) - 48)
    height: Math.min(list.contentHeight, (parent ? parent.height : 640) * 0.78)
    background: FrostedCard {
        PopupPressGuard {}
        fillColor: AppColors.dark ? "#1C1C1E" : "#F9F9FB"
    }
    contentItem: ListView {
        id: list
        clip: true
        model: root.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: Column {
            required property var modelData
            required property int index
            width: list.width
            InsetDivider {
                visible: parent.index > 0
                indent: 16
            }
            SettingsCheckRow {
                objectName: "pickerRow"
                title: L10n.Strings.tr(parent.modelData.labelKey)
                selected: parent.modelData.selected
                onTapped: {
                    const row = parent.modelData
                    root.close()
                    root.picked(row.key !== undefined ? row.key : row.code)
                }
            }
        }
    }
}
