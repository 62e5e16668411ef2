// Cases for qml_text_format_check: each "guesses" comment marks an item it must report.
import QtQuick
import QtQuick.Controls

Item {
    property string name: "<b>x</b>"
    Text { text: "literal" }
    Text { text: qsTr("translated") + " " + "joined" }
    Text { text: parent.name }                          // guesses
    Text {
        textFormat: Text.PlainText
        text: parent.name
    }
    Label {
        text: cond
            ? parent.name
            : ""                                        // guesses
    }
    Column {
        Text {
            font { pixelSize: 12; bold: true }
            text: `${parent.name}`                      // guesses
        }
        Repeater {
            model: 2
            delegate: Text {
                textFormat: Text.StyledText
                text: "<b>" + index + "</b>"
            }
        }
    }
    function plain(s) { return s.replace(/"/g, "&quot;").replace(/{/g, "") }
    GuessingText { text: parent.name }                  // guesses
    PlainLabel { text: parent.name }
    Component.onCompleted: { const t = { text: name } }
}
