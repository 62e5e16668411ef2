import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The text font chain: the families the interface tries in order, each drawn in its own
// font, reordered by their handles, removed one by one, added from the add-font page or
// cleared at once.
SettingsPage {
    id: root
    objectName: "textFontView"
    title: "appearanceTextFont"
    property FontChainViewModel model: FontChainViewModel {}
    readonly property string sample: "Aa 123 中文 日本語 한국어"

    function addFont() {
        if (!root.StackView.view)
            return
        const page = root.StackView.view.push("qrc:/qt/qml/Vesk/Settings/FontAddView.qml", {shell: root.shell})
        if (page)
            page.picked.connect(family => root.model.add(family))
    }

    SettingsCard {
        width: parent ? parent.width : 320
        Text {
            objectName: "chainUnsetHint"
            visible: root.model.count === 0
            width: parent ? parent.width : 320
            padding: 16
            text: L10n.Strings.tr("appearanceTextFontUnsetHint")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Repeater {
            model: root.model.rows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                objectName: entry.modelData.key
                width: parent ? parent.width : 320
                z: drag.active ? 2 : 0
                InsetDivider {
                    visible: entry.index > 0
                    indent: 16
                }
                Item {
                    objectName: "chainRow_" + entry.index
                    width: parent.width
                    height: Math.max(58, texts.implicitHeight + 14)
                    transform: Translate { y: drag.active ? drag.translation.y : 0 }
                    AppIcon {
                        id: handle
                        objectName: "chainHandle"
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "more"
                        size: 20
                        color: AppColors.textTertiary
                        DragHandler {
                            id: drag
                            target: null
                            xAxis.enabled: false
                            onActiveChanged: if (!active) root.model.move(entry.index, entry.index + Math.round(translation.y / 58))
                        }
                    }
                    Column {
                        id: texts
                        x: handle.x + handle.width + 12
                        width: remove.x - x - 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "chainTitle"
                            width: parent.width
                            text: entry.modelData.title
                            font: FontChainStyle.withFamilies(AppTextStyle.live.bodyFont(), entry.modelData.families, 500)
                            color: AppColors.textPrimary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            width: parent.width
                            text: root.sample
                            font: FontChainStyle.withFamilies(AppTextStyle.live.footnoteFont(), entry.modelData.families)
                            color: AppColors.textSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }
                    Item {
                        id: remove
                        objectName: "chainRemove"
                        width: 36
                        height: 36
                        x: parent.width - 10 - width
                        anchors.verticalCenter: parent.verticalCenter
                        AppIcon {
                            anchors.centerIn: parent
                            icon: "close"
                            size: 18
                            color: AppColors.textTertiary
                        }
                        DesktopClickable {
                            anchors.fill: parent
                            radius: 18
                            onTapped: root.model.remove(entry.index)
                        }
                    }
                }
            }
        }
    }

    Column {
        width: parent ? parent.width : 320
        spacing: 8
        SettingsCard {
            width: parent.width
            AppearanceNavigationRow {
                objectName: "addTextFontRow"
                icon: "plus"
                title: "appearanceAddTextFont"
                titleColor: AppTheme.brand
                onTapped: root.addFont()
            }
            InsetDivider {
                visible: root.model.count > 0
                indent: 52
            }
            AppearanceNavigationRow {
                objectName: "clearTextFontsRow"
                visible: root.model.count > 0
                icon: "close"
                accent: AppTheme.tagRed
                title: "appearanceClearTextFonts"
                titleColor: AppTheme.tagRed
                showChevron: false
                onTapped: root.model.clear()
            }
        }
        Text {
            x: 16
            width: parent.width - 32
            text: L10n.Strings.tr("appearanceTextFontOrderHint")
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
