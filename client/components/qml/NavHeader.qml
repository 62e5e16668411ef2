import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The header bar of a page: a back chevron when there is a back action, the title on
// one line, and an optional trailing item, on a frosted bar.
FrostedBar {
    id: root
    property string title: ""
    // A function to run on back; without one, the navigator pops when it can.
    property var onBack: null
    property bool autoBack: true
    // The navigator of the page (a StackView).
    property StackView navigator: null
    property Item trailing: null
    property real topInset: DesktopHelpers.topInset(0)

    readonly property bool hasBack: onBack !== null || (autoBack && navigator !== null && navigator.depth > 1)
    readonly property real leftInset: UiComponents.headerLeftInset(topInset)

    function goBack() {
        if (root.onBack !== null)
            root.onBack()
        else if (root.autoBack && root.navigator && root.navigator.depth > 1)
            root.navigator.pop()
    }

    width: parent ? parent.width : 400
    height: 44 + topInset
    borderWidth: 0.5
    borderColor: FrostedStyle.opacity(AppColors.glassBorder, 0.35)

    Item {
        id: row
        x: root.leftInset
        y: root.topInset
        width: root.width - root.leftInset - 14
        height: 44

        DesktopClickable {
            id: back
            objectName: "backButton"
            visible: root.hasBack
            width: visible ? 22 : 0
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            radius: 16
            onTapped: root.goBack()
            AppIcon {
                anchors.centerIn: parent
                icon: "back"
                size: 22
                color: AppColors.textPrimary
            }
        }
        Text {
            id: titleText
            objectName: "headerTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: root.hasBack ? back.width + 12 : 0
            width: parent.width - x - (trailingHolder.width > 0 ? trailingHolder.width + 8 : 0)
            text: L10n.Strings.tr(root.title)
            font: AppTextStyle.live.titleFont()
            color: AppColors.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Item {
            id: trailingHolder
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: root.trailing ? root.trailing.implicitWidth : 0
            height: root.trailing ? root.trailing.implicitHeight : 0
            data: root.trailing ? [root.trailing] : []
        }
    }
}
