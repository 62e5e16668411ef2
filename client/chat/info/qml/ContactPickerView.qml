import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The full-page multi-select list of contacts: a header with back, Skip, the title and Done,
// then one row a contact with its tick. The caller's picker model says what Done does; the
// page never closes itself.
Rectangle {
    id: root
    objectName: "contactPickerView"
    required property ContactPickerModel picker
    property StackView navigator: null

    color: AppColors.background
    Component.onCompleted: root.picker.load()

    function goBack() { if (root.navigator && root.navigator.depth > 1) root.navigator.pop() }

    Rectangle {
        id: header
        z: 2
        width: parent.width
        height: 48 + topInset
        readonly property real topInset: DesktopHelpers.topInset(0)
        color: AppColors.header
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.separator
        }
        Row {
            id: leading
            x: UiComponents.headerLeftInset(header.topInset)
            y: header.topInset
            height: 48
            spacing: 12
            DesktopClickable {
                objectName: "contactPickerBack"
                visible: root.picker.showBack
                width: 32
                height: 32
                radius: 16
                anchors.verticalCenter: parent.verticalCenter
                onTapped: root.goBack()
                AppIcon {
                    anchors.centerIn: parent
                    icon: "back"
                    size: 22
                    color: AppColors.textPrimary
                }
            }
            Text {
                objectName: "contactPickerSkip"
                visible: root.picker.showSkip
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.Strings.tr("createWizardSkip")
                font: AppTextStyle.live.bodyFont(500)
                color: root.picker.submitting ? AppColors.textSecondary : AppTheme.brand
                textFormat: Text.PlainText
                TapHandler {
                    onTapped: root.picker.skip()
                }
            }
        }
        Text {
            objectName: "contactPickerTitle"
            y: header.topInset
            height: 48
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width - 2 * Math.max(leading.x + leading.width, done.width + 16) - 16)
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr(root.picker.title)
            font: AppTextStyle.live.bodyFont(600)
            color: AppColors.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        DesktopClickable {
            id: done
            objectName: "contactPickerDone"
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: header.topInset + 8
            width: doneLabel.implicitWidth + 16
            height: 32
            radius: 8
            enabled: root.picker.canSubmit
            onTapped: root.picker.submitPicked()
            Text {
                id: doneLabel
                objectName: "contactPickerDoneLabel"
                anchors.centerIn: parent
                text: root.picker.doneText
                font: AppTextStyle.live.bodyFont(600)
                color: root.picker.canSubmit ? AppTheme.brand : AppColors.textSecondary
                textFormat: Text.PlainText
            }
        }
    }

    Spinner {
        anchors.centerIn: parent
        visible: root.picker.loading && list.count === 0
    }

    ListView {
        id: list
        objectName: "contactPickerList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: root.picker
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: Item {
            id: row
            required property var userId
            required property string name
            required property var photoFileId
            required property bool selected
            objectName: "contactPickerRow"
            width: list.width
            height: 58
            Rectangle {
                anchors.fill: parent
                color: rowHover.hovered && !root.picker.submitting ? AppColors.hover : "transparent"
            }
            HoverHandler {
                id: rowHover
            }
            Rectangle {
                id: mark
                objectName: "contactPickerMark"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: row.selected ? AppTheme.brand : "transparent"
                border.width: row.selected ? 0 : 2
                border.color: AppColors.textSecondary
                AppIcon {
                    anchors.centerIn: parent
                    visible: row.selected
                    icon: "check"
                    size: 15
                    color: "white"
                }
            }
            PhotoAvatar {
                id: avatar
                x: mark.x + mark.width + 14
                anchors.verticalCenter: parent.verticalCenter
                size: 42
                name: row.name
                fileId: row.photoFileId
            }
            Text {
                x: avatar.x + avatar.width + 12
                width: parent.width - x - 16
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                font: AppTextStyle.live.bodyLargeFont()
                color: AppColors.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            InsetDivider {
                anchors.bottom: parent.bottom
                indent: avatar.x + avatar.width + 12
            }
            TapHandler {
                onTapped: root.picker.toggle(row.userId)
            }
        }
    }
}
