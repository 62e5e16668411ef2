import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The look of the whole app on one page: mode, app icon, text font, brand colour, text and
// interface size, and the theme pack's export and import.
SettingsPage {
    id: root
    objectName: "appearanceView"
    title: "appearanceTitle"
    property AppearanceViewModel model: AppearanceViewModel {}
    Component.onCompleted: root.model.page = root

    // Opens one of this page's own pages over it.
    function pushOwn(url) {
        if (root.StackView.view)
            root.StackView.view.push(url, {shell: root.shell})
    }

    SettingsSection {
        title: "appearanceMode"
        Repeater {
            model: root.model.modes
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 52
                }
                AppearanceChoiceRow {
                    objectName: "modeRow_" + parent.index
                    icon: parent.modelData.icon
                    label: parent.modelData.labelKey
                    selected: parent.modelData.selected
                    onTapped: root.model.setMode(parent.modelData.mode)
                }
            }
        }
    }

    SettingsSection {
        title: "appIconTitle"
        AppearanceNavigationRow {
            objectName: "appIconRow"
            title: "appIconTitle"
            value: root.model.appIconLabelKey
            onTapped: root.pushOwn("qrc:/qt/qml/Vesk/Settings/AppIconSettingsView.qml")
            AppIconPreview {
                variant: root.model.appIconVariant
                size: 22
                radius: 4
            }
        }
    }

    SettingsSection {
        title: "appearanceFont"
        AppearanceNavigationRow {
            objectName: "fontRow"
            icon: "textTool"
            title: "appearanceFont"
            value: root.model.fontChainLabel
            onTapped: root.pushOwn("qrc:/qt/qml/Vesk/Settings/FontSettingsView.qml")
        }
    }

    SettingsSection {
        title: "appearanceColor"
        Item {
            width: parent ? parent.width : 320
            height: swatchFlow.height + 32
            Flow {
                id: swatchFlow
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 14.4
                Repeater {
                    model: root.model.swatches
                    delegate: Item {
                        id: swatch
                        required property var modelData
                        required property int index
                        objectName: "swatch_" + index
                        readonly property bool marked: modelData.marked
                        width: 30.6
                        height: 30.6
                        SoftShadow {
                            anchors.fill: parent
                            radius: width / 2
                            color: Qt.rgba(swatch.modelData.color.r, swatch.modelData.color.g,
                                           swatch.modelData.color.b, 0.4)
                            offsetY: 1
                            blur: 4
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: swatch.modelData.color
                        }
                        Rectangle {
                            visible: swatch.marked
                            anchors.fill: parent
                            radius: width / 2
                            color: "transparent"
                            border.width: 2.5
                            border.color: AppColors.textPrimary
                        }
                        AppIcon {
                            visible: swatch.marked
                            anchors.centerIn: parent
                            icon: "check"
                            size: 18
                            color: "#FFFFFF"
                        }
                        DesktopClickable {
                            anchors.fill: parent
                            radius: width / 2
                            onTapped: root.model.chooseSwatch(swatch.index)
                        }
                    }
                }
            }
        }
    }

    SettingsSection {
        title: "appearanceSize"
        AppearanceScaleSlider {
            objectName: "fontScaleSlider"
            icon: "textTool"
            title: "appearanceFontSize"
            value: root.model.fontScale
            valueText: root.model.fontScaleText
            range: root.model.fontScaleRange
            onMoved: v => root.model.setFontScale(v)
        }
        InsetDivider {
            indent: 52
        }
        AppearanceScaleSlider {
            objectName: "interfaceScaleSlider"
            icon: "image"
            title: "appearanceInterfaceSize"
            value: root.model.interfaceScale
            valueText: root.model.interfaceScaleText
            range: root.model.interfaceScaleRange
            glyphSample: true
            smallSize: 15
            largeSize: 25
            onMoved: v => root.model.setInterfaceScale(v)
        }
    }

    SettingsSection {
        title: "themePackTitle"
        AppearanceNavigationRow {
            objectName: "themePackExportRow"
            icon: "share"
            title: "themePackExport"
            value: "themePackExportHint"
            onTapped: root.model.exportThemePack()
        }
        InsetDivider {
            indent: 52
        }
        AppearanceNavigationRow {
            objectName: "themePackImportRow"
            icon: "download"
            title: "themePackImport"
            value: "themePackImportHint"
            onTapped: root.model.importThemePack()
        }
    }
}
