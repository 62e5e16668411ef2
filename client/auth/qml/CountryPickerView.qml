import QtQuick
import QtQuick.Controls
import Vesk.Auth
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A full page that lists the countries with their calling codes, searchable by name, code
// or calling code. A tap on a row reports that country once and closes the page; Cancel
// closes it without a choice. Each opening starts with an empty search.
Popup {
    id: page
    objectName: "countryPickerView"
    signal selected(country country)

    // Set once a row was tapped: later taps are ignored.
    property bool chosen: false

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    // Typing goes to the search at once; Escape closes from the first opening on.
    onOpened: KeyboardFocus.take(search)

    onAboutToShow: {
        page.chosen = false
        search.clear()
    }

    function choose(picked) {
        if (page.chosen || picked === undefined || picked === null)
            return
        page.chosen = true
        page.selected(picked)
        page.close()
    }

    CountrySearchModel {
        id: results
        query: search.text
    }

    background: Rectangle {
        PopupPressGuard {}
        color: AppColors.background
    }

    contentItem: Item {
        Item {
            id: topBar
            objectName: "countryPickerTopBar"
            anchors.left: parent.left
            anchors.right: parent.right
            height: 52

            Text {
                objectName: "countryPickerCancel"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: L10n.Strings.tr("countryPickerCancel")
                font: AppTextStyle.live.bodyFont()
                color: AppTheme.brand
                activeFocusOnTab: true
                Keys.onReturnPressed: page.close()
                Keys.onSpacePressed: page.close()
                FocusRing {}
                TapHandler {
                    onTapped: page.close()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }

            Text {
                objectName: "countryPickerTitle"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * 96)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: L10n.Strings.tr("countryPickerSelectCountryOrRegion")
                font: AppTextStyle.live.bodyFont(600)
                color: AppColors.textPrimary
            }
        }

        FrostedSurface {
            id: searchBar
            objectName: "countryPickerSearchBar"
            anchors.top: topBar.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            // One centred column on wide windows, as on the other pages.
            width: UiComponents.pageColumnWidth(parent.width)
            height: 38
            radius: 19
            blur: GlassBlur.Regular
            showBorder: true
            leftPadding: 12
            rightPadding: 10

            AppIcon {
                id: magnifier
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                icon: "search"
                size: 16
                color: AppColors.textTertiary
            }

            TextInput {
                id: search
                objectName: "countryPickerSearch"
                anchors.left: magnifier.right
                anchors.leftMargin: 8
                anchors.right: clear.visible ? clear.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: AppTextStyle.live.calloutFont()
                color: AppColors.textPrimary
                selectByMouse: true
                focus: true
                activeFocusOnTab: true
                inputMethodHints: Qt.ImhNoPredictiveText

                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: search.text.length === 0
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("countryPickerSearchPlaceholder")
                    font: search.font
                    color: AppColors.textSecondary
                    elide: Text.ElideRight
                }
            }

            AppIcon {
                id: clear
                objectName: "countryPickerClear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: results.query.length > 0
                icon: "close"
                size: 16
                color: AppColors.textTertiary
                TapHandler {
                    onTapped: search.clear()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        Text {
            objectName: "countryPickerEmpty"
            anchors.top: searchBar.bottom
            anchors.topMargin: 32
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 48
            visible: list.count === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.Strings.tr("countryPickerNoResults")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }

        ListView {
            id: list
            objectName: "countryPickerList"
            anchors.top: searchBar.bottom
            anchors.topMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: Math.min(parent.width, searchBar.width + 32)
            clip: true
            model: results
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: DesktopScrollBar {}

            delegate: Item {
                id: row
                required property var country
                required property string flag
                required property string name
                required property string dialCode
                objectName: "countryRow_" + dialCode + "_" + name
                width: ListView.view.width
                height: 48

                Rectangle {
                    anchors.fill: parent
                    color: rowHover.hovered ? AppColors.hover : "transparent"
                }
                Text {
                    id: flagText
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    textFormat: Text.PlainText
                    text: row.flag
                    font.pixelSize: 22
                }
                Text {
                    anchors.left: flagText.right
                    anchors.leftMargin: 10
                    anchors.right: dial.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: row.name
                    elide: Text.ElideRight
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                }
                Text {
                    id: dial
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "+" + row.dialCode
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textSecondary
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.leftMargin: 54
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 0.5
                    color: AppColors.separator
                }
                HoverHandler {
                    id: rowHover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: page.choose(row.country)
                }
            }
        }
    }
}
