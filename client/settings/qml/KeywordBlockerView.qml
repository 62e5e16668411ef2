import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The keyword blocker's page: the filter switch, a field to add a rule, the address of a
// downloadable rule list with its download button, and the rules with a remove button each.
SettingsPage {
    id: root
    objectName: "keywordBlockerView"
    property KeywordBlockerPageState model: KeywordBlockerPageState {}

    title: "keywordBlockerTitle"
    Component.onCompleted: {
        root.model.page = root
        urlCard.field.text = root.model.listUrl
    }

    function addRule() {
        root.model.add(ruleCard.field.text)
        ruleCard.field.text = ""
    }

    SettingsSection {
        SettingsSwitchRow {
            objectName: "keywordFilterRow"
            height: 56
            inset: 16
            label: "keywordBlockerFilteringEnabled"
            value: root.model.filteringEnabled
            onToggled: v => root.model.filteringEnabled = v
        }
    }

    // One line of the two input cards: a field and its pill button.
    component FieldCard: FrostedCard {
        id: card
        property alias field: input
        property string hint: ""
        property string buttonLabel: ""
        property bool busy: false
        signal submitted()
        width: parent ? parent.width : 320
        height: 56
        TextInput {
            id: input
            objectName: card.objectName + "Field"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: pill.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textPrimary
            clip: true
            selectByMouse: true
            onAccepted: card.submitted()
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text.length === 0
                text: L10n.Strings.tr(card.hint)
                font: input.font
                color: AppColors.textTertiary
                textFormat: Text.PlainText
            }
        }
        Rectangle {
            id: pill
            objectName: card.objectName + "Button"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 34
            radius: 17
            width: Math.max(64, label.implicitWidth + 28)
            color: card.busy ? AppColors.fill : AppTheme.brand
            Text {
                id: label
                anchors.centerIn: parent
                visible: !card.busy
                text: L10n.Strings.tr(card.buttonLabel)
                font: AppTextStyle.live.footnoteFont(600)
                color: "white"
                textFormat: Text.PlainText
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: card.busy
                running: visible
                width: 18
                height: 18
            }
            Hoverable {
                anchors.fill: parent
                enabled: !card.busy
                onTapped: card.submitted()
            }
        }
    }

    FieldCard {
        id: ruleCard
        objectName: "keywordInputCard"
        hint: "keywordBlockerInputPlaceholder"
        buttonLabel: "imageEditAdd"
        onSubmitted: root.addRule()
    }

    FieldCard {
        id: urlCard
        objectName: "keywordUrlCard"
        hint: "keywordBlockerListUrl"
        buttonLabel: "keywordBlockerDownload"
        busy: root.model.downloading
        onSubmitted: if (!root.model.downloading) root.model.download(urlCard.field.text)
    }

    SettingsCard {
        objectName: "keywordRuleCard"
        visible: root.model.rules.length > 0
        width: parent ? parent.width : 320
        Repeater {
            model: root.model.rules
            delegate: Column {
                id: ruleRow
                required property string modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: ruleRow.index > 0
                    indent: 47
                }
                Item {
                    objectName: "keywordRule_" + ruleRow.index
                    width: parent.width
                    height: 52
                    AppIcon {
                        id: ruleIcon
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "alert"
                        size: 19
                        color: "#FF3B30"
                    }
                    Text {
                        anchors.left: ruleIcon.right
                        anchors.leftMargin: 12
                        anchors.right: removeIcon.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: ruleRow.modelData
                        font: AppTextStyle.live.bodyFont()
                        color: AppColors.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    Item {
                        id: removeIcon
                        objectName: "keywordRemove_" + ruleRow.index
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        height: 32
                        AppIcon {
                            anchors.centerIn: parent
                            icon: "close"
                            size: 16
                            color: AppColors.textSecondary
                        }
                        Hoverable {
                            anchors.fill: parent
                            onTapped: root.model.remove(ruleRow.modelData)
                        }
                    }
                }
            }
        }
    }

    Text {
        objectName: "keywordDescription"
        visible: root.model.rules.length === 0
        x: 18
        width: parent ? parent.width - 36 : 284
        topPadding: 20
        bottomPadding: 20
        text: L10n.Strings.tr("keywordBlockerDescription")
        font: AppTextStyle.live.footnoteFont()
        color: AppColors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
