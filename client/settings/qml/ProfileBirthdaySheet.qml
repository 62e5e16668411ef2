import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The birthday sheet: wheels of month, day and year (or no year), Cancel and Done, and a
// clear button while a birthday is set. The day wheel offers only the month's days.
Popup {
    id: root
    objectName: "profileBirthdaySheet"
    property int day: 0
    property int month: 0
    property int year: 0
    property bool canClear: false
    readonly property ProfileBirthdayState state: wheels
    signal chosen(int day, int month, int year)
    signal cleared()

    modal: true
    focus: true
    parent: Overlay.overlay
    width: parent ? Math.min(parent.width, 480) : 360
    height: root.canClear ? 380 : 332
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.28) }
    onClosed: root.destroy()

    ProfileBirthdayState {
        id: wheels
    }
    Component.onCompleted: wheels.start(root.day, root.month, root.year)

    function finish() {
        const r = wheels.result()
        root.chosen(r.day, r.month, r.year)
        root.close()
    }

    background: Rectangle {
        PopupPressGuard {}
        color: AppColors.background
        radius: 14
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 14
            color: parent.color
        }
    }
    contentItem: Item {
        Item {
            id: top
            width: parent.width
            height: 52
            Text {
                objectName: "birthdayCancel"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.Strings.tr("countryPickerCancel")
                font: AppTextStyle.live.bodyFont()
                color: AppTheme.brand
                textFormat: Text.PlainText
                TapHandler { onTapped: root.close() }
            }
            Text {
                anchors.centerIn: parent
                text: L10n.Strings.tr("profileDetailBirthday")
                font: AppTextStyle.live.bodyFont(600)
                color: AppColors.textPrimary
                textFormat: Text.PlainText
            }
            Text {
                objectName: "birthdayDone"
                x: parent.width - width - 16
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.Strings.tr("addMembersDone")
                font: AppTextStyle.live.bodyFont(600)
                color: AppTheme.brand
                textFormat: Text.PlainText
                TapHandler { onTapped: root.finish() }
            }
        }
        // A wheel that shows the index it is given and reports the user's turns only.
        component Wheel: Tumbler {
            id: wheel
            property var labels: []
            property int wanted: 0
            signal picked(int index)
            // A turn to the index, as the user makes it.
            function pick(index) {
                wheel.currentIndex = index
                wheel.picked(index)
            }
            height: 36 * 5
            visibleItemCount: 5
            model: wheel.labels
            Component.onCompleted: wheel.currentIndex = wheel.wanted
            onWantedChanged: if (wheel.currentIndex !== wheel.wanted) wheel.currentIndex = wheel.wanted
            onCountChanged: if (wheel.count > 0) wheel.currentIndex = Math.min(wheel.wanted, wheel.count - 1)
            onCurrentIndexChanged: if (wheel.moving) wheel.picked(wheel.currentIndex)
            onMovingChanged: if (!wheel.moving) wheel.picked(wheel.currentIndex)
            // A wrapping wheel turns by the mouse wheel too, one row a notch.
            WheelHandler {
                enabled: wheel.wrap && wheel.count > 0
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                property real rest: 0
                onWheel: event => {
                    rest += event.angleDelta.y
                    const steps = Math.trunc(rest / 120)
                    if (steps === 0)
                        return
                    rest -= steps * 120
                    const n = wheel.count
                    wheel.pick((((wheel.currentIndex - steps) % n) + n) % n)
                }
            }
            delegate: Component {
                Text {
                    required property var modelData
                    required property int index
                    text: modelData
                    font: AppTextStyle.live.bodyFont(index === wheel.currentIndex ? 600 : 400)
                    color: AppColors.textPrimary
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                }
            }
        }
        Row {
            id: wheelsRow
            y: top.height + 8
            x: 16
            width: parent.width - 32
            Wheel {
                id: monthWheel
                objectName: "monthWheel"
                width: wheelsRow.width / 4
                labels: Array.from({length: 12}, (_, i) => L10n.Strings.tr("editProfileBirthMonth", {value1: String(i + 1)}))
                wanted: wheels.month - 1
                onPicked: index => wheels.month = index + 1
            }
            Wheel {
                id: dayWheel
                objectName: "dayWheel"
                width: wheelsRow.width / 4
                labels: Array.from({length: wheels.dayCount}, (_, i) => L10n.Strings.tr("editProfileBirthDay", {value1: String(i + 1)}))
                wanted: Math.min(wheels.day, wheels.dayCount) - 1
                onPicked: index => wheels.day = index + 1
            }
            Wheel {
                objectName: "yearWheel"
                width: wheelsRow.width / 2
                // "No year" starts the list and the oldest year ends it.
                wrap: false
                labels: [L10n.Strings.tr("editProfileNoBirthYear")].concat(
                    wheels.years.map(y => L10n.Strings.tr("editProfileBirthYear", {value1: String(y)})))
                wanted: wheels.yearIndex
                onPicked: index => wheels.yearIndex = index
            }
        }
        Text {
            objectName: "birthdayClear"
            visible: root.canClear
            anchors.horizontalCenter: parent.horizontalCenter
            y: wheelsRow.y + wheelsRow.height + 12
            text: L10n.Strings.tr("editProfileClearBirthday")
            font: AppTextStyle.live.bodyFont(600)
            color: AppTheme.tagRed
            textFormat: Text.PlainText
            TapHandler {
                onTapped: {
                    root.cleared()
                    root.close()
                }
            }
        }
    }
}
