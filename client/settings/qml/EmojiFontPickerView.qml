import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The emoji font of the whole app: the system's or a downloadable one of the emoji-font
// catalogue; the page stays open after a choice.
SettingsPage {
    id: root
    objectName: "emojiFontPickerView"
    title: "appearanceEmojiFont"
    property EmojiFontPickerViewModel model: EmojiFontPickerViewModel {}
    loading: root.model.loading
    Component.onCompleted: root.model.start()

    Column {
        width: parent ? parent.width : 320
        spacing: 8
        SettingsCard {
            width: parent.width
            Repeater {
                model: root.model.rows
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: parent ? parent.width : 320
                    InsetDivider {
                        visible: entry.index > 0
                        indent: 16
                    }
                    Item {
                        objectName: "emojiRow_" + entry.index
                        readonly property bool selected: entry.modelData.selected
                        readonly property bool downloading: entry.modelData.downloading
                        readonly property string subtitle: entry.modelData.subtitle
                        width: parent.width
                        height: Math.max(58, texts.implicitHeight + 14)
                        Hoverable {
                            anchors.fill: parent
                            onTapped: root.model.choose(entry.index)
                        }
                        EmojiFallbackFace {
                            id: face
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.role: Accessible.Graphic
                            Accessible.name: L10n.Strings.tr("emojiPreviewFaceWithTearsOfJoy")
                        }
                        Column {
                            id: texts
                            x: face.x + 30 + 10
                            width: parent.width - x - 48
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: parent.width
                                text: entry.modelData.title
                                font: AppTextStyle.live.bodyFont(500)
                                color: AppColors.textPrimary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                            }
                            Text {
                                width: parent.width
                                visible: text.length > 0
                                text: entry.modelData.subtitle
                                font: AppTextStyle.live.footnoteFont()
                                color: AppColors.textSecondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                            }
                        }
                        BusyIndicator {
                            visible: entry.modelData.downloading
                            running: visible
                            width: 18
                            height: 18
                            x: parent.width - 16 - width
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        AppIcon {
                            visible: entry.modelData.selected && !entry.modelData.downloading
                            icon: "check"
                            size: 18
                            color: AppTheme.brand
                            x: parent.width - 16 - width
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
        // Without the catalogue the system font stays choosable; the note says why the
        // list is short, and a failed read can be tried again.
        Text {
            objectName: root.model.failed ? "emojiCatalogFailed" : "emojiCatalogDescription"
            x: 16
            width: parent.width - 32
            text: L10n.Strings.tr(!root.model.failed ? "appearanceEmojiFontCatalogDescription"
                                  : root.model.catalogUnset ? "appearanceEmojiFontCatalogUnset"
                                                            : "appearanceEmojiFontCatalogFailed")
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        TonalButton {
            objectName: "emojiCatalogRetry"
            x: 16
            visible: root.model.failed && !root.model.catalogUnset
            text: L10n.Strings.tr("settingsRetry")
            onClicked: root.model.retry()
        }
    }
}
