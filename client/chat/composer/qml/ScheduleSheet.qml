import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The schedule sheet: day, hour and minute wheels that start at the initial time and
// allow nothing before the earliest one; Cancel or Schedule.
Popup {
    id: root
    required property ScheduleSheetState state

    parent: Overlay.overlay
    modal: true
    visible: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: root.state.dismiss()
    width: Math.min(420, parent ? parent.width : 420)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    // Never taller than the window: the wheels give way first.
    readonly property real windowHeight: parent ? parent.height : 600
    readonly property real wheelHeight: Math.max(120, Math.min(220, windowHeight - 24 - topPadding - bottomPadding
                                                                 - grip.height - heading.height - buttons.height - 3 * sheetColumn.spacing))
    height: Math.min(implicitHeight, windowHeight)
    padding: 16
    // Opaque: the composer and the transcript do not show through.
    background: Rectangle {
        PopupPressGuard {}
        objectName: "scheduleSheetBackground"
        color: Qt.tint(AppColors.background, AppColors.card)
        radius: 28
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 28
            color: parent.color
        }
    }

    readonly property date earliestDay: {
        const e = root.state.earliest
        return new Date(e.getFullYear(), e.getMonth(), e.getDate())
    }
    function dayAt(i) {
        const d = new Date(earliestDay)
        d.setDate(d.getDate() + i)
        return d
    }
    function update() {
        const d = dayAt(days.currentIndex)
        d.setHours(hours.currentIndex, minutes.currentIndex, 0, 0)
        root.state.chosen = d
    }

    Column {
        id: sheetColumn
        width: parent.width
        spacing: 12

        Rectangle {
            id: grip
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 4
            radius: 2
            color: AppColors.separator
        }
        Text {
            id: heading
            textFormat: Text.PlainText
            text: L10n.Strings.tr("composerSchedulePickTime")
            font.pixelSize: AppTextStyle.live.pixelSize(17)
            font.weight: Font.DemiBold
            color: AppColors.textPrimary
        }
        Row {
            id: wheels
            objectName: "scheduleWheels"
            height: root.wheelHeight
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Tumbler {
                id: days
                width: 180
                height: parent.height
                model: 365
                wrap: false
                delegate: Text {
                    required property int index
                    textFormat: Text.PlainText
                    text: root.dayAt(index).toLocaleDateString(Qt.locale(), "ddd d MMM")
                    font.pixelSize: AppTextStyle.live.pixelSize(16)
                    color: AppColors.textPrimary
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onCurrentIndexChanged: root.update()
            }
            Tumbler {
                id: hours
                width: 60
                height: parent.height
                model: 24
                delegate: Text {
                    required property int index
                    textFormat: Text.PlainText
                    text: String(index).padStart(2, "0")
                    font.pixelSize: AppTextStyle.live.pixelSize(16)
                    color: AppColors.textPrimary
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onCurrentIndexChanged: root.update()
            }
            Tumbler {
                id: minutes
                width: 60
                height: parent.height
                model: 60
                delegate: Text {
                    required property int index
                    textFormat: Text.PlainText
                    text: String(index).padStart(2, "0")
                    font.pixelSize: AppTextStyle.live.pixelSize(16)
                    color: AppColors.textPrimary
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onCurrentIndexChanged: root.update()
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "scheduleCancel"
                text: L10n.Strings.tr("countryPickerCancel")
                flat: true
                palette.buttonText: AppColors.textPrimary
                onClicked: root.state.answer(false)
            }
            Button {
                objectName: "scheduleConfirm"
                text: L10n.Strings.tr("composerScheduleConfirm")
                highlighted: true
                palette.button: AppTheme.brand
                palette.buttonText: "white"
                onClicked: root.state.answer(true)
            }
        }
    }

    Component.onCompleted: {
        const i = root.state.initial
        const day = new Date(i.getFullYear(), i.getMonth(), i.getDate())
        days.currentIndex = Math.round((day - earliestDay) / 86400000)
        hours.currentIndex = i.getHours()
        minutes.currentIndex = i.getMinutes()
    }
}
